#include "ui/TFormOptionsURL.h"

#include "config/Env.h"
#include "config/OptGene.h"
#include "store/ElementStore.h"
#include "store/TElement.h"
#include "ui/DialogButtons.h"
#include "ui/ElementIcons.h"
#include "ui/NumberEdit.h"
#include "ui/OptionWidgets.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

namespace glanix {

namespace {

void setTriState(QCheckBox* box, const std::optional<bool>& value)
{
    box->setTristate(!value.has_value());
    box->setCheckState(!value ? Qt::PartiallyChecked : *value ? Qt::Checked : Qt::Unchecked);
}

std::optional<bool> triState(const QCheckBox* box)
{
    if (box->checkState() == Qt::PartiallyChecked)
        return std::nullopt;
    return box->isChecked();
}

} // namespace

TFormOptionsURL::TFormOptionsURL(std::vector<TElement*> elements, TOptGene& opt, PropertiesFollowUp* followUp,
                                 QWidget* parent)
    : QDialog(parent)
    , m_editor(std::move(elements))
    , m_opt(opt)
    , m_followUp(followUp)
    , m_depthTab(m_editor.offersDepthTab())
    , m_icon(new QLabel(this))
    , m_name(new QLineEdit(this))
    , m_active(new QCheckBox(tr("Actif"), this))
    , m_tabs(new QTabWidget(this))
{
    m_name->setObjectName(QStringLiteral("name"));
    m_active->setObjectName(QStringLiteral("active"));
    m_icon->setObjectName(QStringLiteral("icon"));
    m_icon->hide();

    m_paramsPage = buildParamsTab();
    m_refreshPage = buildRefreshTab();
    m_depthPage = buildDepthTab();
    m_tabs->addTab(m_paramsPage, tr("Paramètres"));
    m_tabs->addTab(m_refreshPage, tr("Rafraîchissement"));
    if (m_depthTab)
        m_tabs->addTab(m_depthPage, tr("Profondeur"));
    else
        m_depthPage->hide();

    auto* head = new QHBoxLayout;
    head->addWidget(m_icon);
    head->addWidget(new QLabel(tr("Nom :"), this));
    head->addWidget(m_name, 1);
    head->addSpacing(12);
    head->addWidget(m_active);

    const DialogButtons buttons
        = makeDialogButtons(this, tr("OK"), [this] { emit helpRequested(helpTopic()); });
    buttons.ok->setEnabled(!m_editor.isEmpty());
    connect(m_name, &QLineEdit::textChanged, this, &TFormOptionsURL::updateNextCheck);
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] {
        if (m_tabs->currentWidget() == m_refreshPage)
            m_refresh->selectedRadio()->setFocus();
    });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons.box);

    if (!m_editor.isEmpty())
        load();
}

QWidget* TFormOptionsURL::buildParamsTab()
{
    auto* page = new QWidget;
    m_url = new QLineEdit(page);
    m_url->setObjectName(QStringLiteral("url"));
    m_url->setToolTip(tr("Une adresse protégée peut s'écrire http://utilisateur:motdepasse@serveur/chemin,\n"
                         "ou bien avec les champs Utilisateur et Mot de passe."));
    m_user = new QLineEdit(page);
    m_user->setObjectName(QStringLiteral("user"));
    m_password = new QLineEdit(page);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    m_versions = new NumberEdit(0, 99, page);
    m_versions->setObjectName(QStringLiteral("versions"));
    m_images = new QCheckBox(tr("Récupérer les images"), page);
    m_images->setObjectName(QStringLiteral("images"));

    auto* operation = new QGroupBox(tr("Opération à faire sur le fichier"), page);
    m_whole = new QRadioButton(tr("Récupérer en totalité"), operation);
    m_infoOnly = new QRadioButton(tr("Uniquement les infos"), operation);
    m_whole->setObjectName(QStringLiteral("whole"));
    m_infoOnly->setObjectName(QStringLiteral("infoOnly"));
    auto* group = new QButtonGroup(operation);
    group->addButton(m_whole);
    group->addButton(m_infoOnly);
    auto* operationLayout = new QVBoxLayout(operation);
    operationLayout->addWidget(m_whole);
    operationLayout->addWidget(m_infoOnly);

    auto* form = new QFormLayout;
    form->setObjectName(QStringLiteral("paramsForm"));
    form->addRow(tr("URL :"), m_url);
    form->addRow(tr("Utilisateur :"), m_user);
    form->addRow(tr("Mot de passe :"), m_password);
    auto* versionsRow = new QHBoxLayout;
    versionsRow->addWidget(m_versions);
    versionsRow->addStretch(1);
    form->addRow(tr("Nombre d'anciennes versions à conserver :"), versionsRow);

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addWidget(m_images);
    layout->addWidget(operation);
    layout->addStretch(1);

    connect(m_url, &QLineEdit::editingFinished, this, &TFormOptionsURL::urlLeft);
    return page;
}

QWidget* TFormOptionsURL::buildRefreshTab()
{
    auto* page = new QWidget;
    m_refresh = new RefreshChoice(page);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_refresh);
    layout->addStretch(1);
    connect(m_refresh, &RefreshChoice::automaticChosen, this, &TFormOptionsURL::updateNextCheck);
    return page;
}

QWidget* TFormOptionsURL::buildDepthTab()
{
    auto* page = new QWidget(this);
    m_depth = new NumberEdit(0, 50, page);
    m_depth->setObjectName(QStringLiteral("depth"));
    m_linksStart = new QLineEdit(page);
    m_linksStart->setObjectName(QStringLiteral("linksStart"));
    m_sameServer = new QRadioButton(tr("Sur le même serveur"), page);
    m_sameDirectory = new QRadioButton(tr("Dans le même répertoire"), page);
    m_sameServer->setObjectName(QStringLiteral("sameServer"));
    m_sameDirectory->setObjectName(QStringLiteral("sameDirectory"));
    auto* group = new QButtonGroup(page);
    group->addButton(m_sameServer);
    group->addButton(m_sameDirectory);
    m_masks = new MaskTypesBox(page);

    auto* depthRow = new QHBoxLayout;
    depthRow->addWidget(m_depth);
    depthRow->addStretch(1);
    auto* choices = new QWidget(page);
    choices->setObjectName(QStringLiteral("linksStartChoices"));
    auto* choicesRow = new QHBoxLayout(choices);
    choicesRow->setContentsMargins(0, 0, 0, 0);
    choicesRow->addWidget(m_sameServer);
    choicesRow->addWidget(m_sameDirectory);
    choicesRow->addStretch(1);
    auto* form = new QFormLayout;
    form->setObjectName(QStringLiteral("depthForm"));
    form->addRow(tr("Profondeur de chargement :"), depthRow);
    form->addRow(tr("Commençant par :"), m_linksStart);
    form->addRow(QString(), choices);

    auto* types = new QGroupBox(tr("Types de fichiers des liens"), page);
    auto* typesLayout = new QVBoxLayout(types);
    typesLayout->addWidget(m_masks);

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addWidget(types);
    layout->addStretch(1);

    connect(m_sameServer, &QRadioButton::clicked, this,
            [this] { linksStartChosen(LinksStartChoice::SameServer); });
    connect(m_sameDirectory, &QRadioButton::clicked, this,
            [this] { linksStartChosen(LinksStartChoice::SameDirectory); });
    connect(m_linksStart, &QLineEdit::textEdited, this, &TFormOptionsURL::linksStartEdited);
    return page;
}

void TFormOptionsURL::load()
{
    const ElementOptions& o = m_editor.shown();
    const bool grouped = m_editor.grouped();
    setWindowTitle(grouped ? tr("Propriétés groupées") : tr("Propriétés"));

    m_name->setText(o.name);
    m_name->setEnabled(!grouped && m_editor.first().Kind != kindRoot);
    setTriState(m_active, o.active);

    m_url->setText(o.url);
    m_user->setText(o.user);
    m_password->setText(o.password);
    for (QLineEdit* field : {m_url, m_user, m_password})
        field->setEnabled(!grouped);
    m_versions->setAllowEmpty(grouped);
    if (o.versions)
        m_versions->setNumber(*o.versions);
    else
        m_versions->clearValue();
    m_images->setVisible(m_editor.offersImages());
    setTriState(m_images, grouped ? o.downLoadImages : std::optional(o.downLoadImages.value_or(true)));
    if (!o.downLoadType)
        clearRadios(m_whole, m_infoOnly);
    else
        (*o.downLoadType == 1 ? m_infoOnly : m_whole)->setChecked(true);

    if (o.refresh)
        m_refresh->setPolicy(*o.refresh);
    else
        m_refresh->setUnchanged();

    m_depth->setAllowEmpty(grouped);
    if (o.depth)
        m_depth->setNumber(*o.depth);
    else
        m_depth->clearValue();
    m_linksStart->setText(o.linksStart.value_or(QString()));
    if (o.linksStartChoice == LinksStartChoice::SameServer)
        m_sameServer->setChecked(true);
    else if (o.linksStartChoice == LinksStartChoice::SameDirectory)
        m_sameDirectory->setChecked(true);
    else
        clearRadios(m_sameServer, m_sameDirectory);
    const QString maskText = o.maskText.value_or(QString());
    if (o.maskMode == MaskMode::Only && !maskText.isEmpty())
        m_masks->setMasks(maskText, {});
    else
        m_masks->setMasks({}, maskText);
    if (!o.maskText)
        m_masks->setUndeterminedText();
    if (!o.maskMode)
        m_masks->setUndeterminedMode();

    // Agents, folders and the defaults have no address of their own.
    const bool address = m_editor.showsAddress();
    auto* params = m_paramsPage->findChild<QFormLayout*>(QStringLiteral("paramsForm"));
    for (QLineEdit* field : {m_url, m_user, m_password})
        params->setRowVisible(field, address);
    auto* depthForm = m_depthPage->findChild<QFormLayout*>(QStringLiteral("depthForm"));
    for (int row = 0; row < depthForm->rowCount(); ++row)
        depthForm->setRowVisible(row, address);

    if (!grouped) {
        TElement& e = m_editor.first();
        const ElementIcons icons(e.store().knownTypes());
        m_icon->setPixmap(icons.icon(e.GetImageIndex(), markNone).pixmap(16, 16));
        m_icon->show();
    }

    updateNextCheck();
    const Tab remembered = static_cast<Tab>(m_opt.OptionsURLTab);
    showTab(remembered == TabDepth && !m_depthTab ? TabParams : remembered);
}

void TFormOptionsURL::showTab(Tab tab)
{
    QWidget* page = tab == TabRefresh   ? m_refreshPage
        : tab == TabDepth && m_depthTab ? m_depthPage
                                        : m_paramsPage;
    m_tabs->setCurrentWidget(page);
    if (page == m_paramsPage)
        (m_editor.showsAddress() && !m_editor.grouped() ? m_url : m_name)->setFocus();
}

TFormOptionsURL::Tab TFormOptionsURL::currentTab() const
{
    QWidget* page = m_tabs->currentWidget();
    return page == m_refreshPage ? TabRefresh : page == m_depthPage ? TabDepth : TabParams;
}

QString TFormOptionsURL::helpTopic() const
{
    switch (currentTab()) {
    case TabRefresh:
        return QStringLiteral("Properties#Refresh");
    case TabDepth:
        return QStringLiteral("Properties#Depth");
    case TabParams:
        break;
    }
    return QStringLiteral("Properties#Params");
}

void TFormOptionsURL::urlLeft()
{
    const QString url = PropertiesEditor::normaliseUrl(m_url->text());
    if (url != m_url->text())
        m_url->setText(url);
    if (m_sameServer->isChecked())
        linksStartChosen(LinksStartChoice::SameServer);
    else if (m_sameDirectory->isChecked())
        linksStartChosen(LinksStartChoice::SameDirectory);
}

void TFormOptionsURL::linksStartChosen(LinksStartChoice choice)
{
    m_linksStart->setText(PropertiesEditor::linksStartFor(choice, m_url->text()));
}

void TFormOptionsURL::linksStartEdited()
{
    switch (PropertiesEditor::choiceFor(m_linksStart->text(), m_url->text())) {
    case LinksStartChoice::SameServer:
        m_sameServer->setChecked(true);
        break;
    case LinksStartChoice::SameDirectory:
        m_sameDirectory->setChecked(true);
        break;
    case LinksStartChoice::None:
        clearRadios(m_sameServer, m_sameDirectory);
        break;
    }
}

void TFormOptionsURL::updateNextCheck()
{
    const std::optional<RefreshPolicy> policy = m_refresh->policy();
    const bool show = m_editor.showsNextCheck() && !m_name->text().trimmed().isEmpty() && policy
        && policy->mode == RefreshMode::Automatic;
    m_refresh->setNextCheckText(show ? m_editor.nextCheckText(m_editor.first().store().env().now())
                                     : QString());
}

ElementOptions TFormOptionsURL::chosenOptions()
{
    urlLeft();
    m_masks->normalise();
    for (NumberEdit* n : {m_versions, m_depth})
        n->interpretText();

    ElementOptions o;
    o.name = m_editor.grouped() ? QString() : m_name->text();
    o.active = triState(m_active);
    o.url = m_editor.grouped() ? QString() : m_url->text();
    o.user = m_editor.grouped() ? QString() : m_user->text();
    o.password = m_editor.grouped() ? QString() : m_password->text();
    o.versions = m_versions->number();
    if (m_whole->isChecked())
        o.downLoadType = 0;
    else if (m_infoOnly->isChecked())
        o.downLoadType = 1;
    if (m_editor.offersImages())
        o.downLoadImages = triState(m_images);
    o.refresh = m_refresh->policy();
    o.depth = m_depth->number();
    o.linksStart = m_linksStart->text();
    o.linksStartChoice = m_sameServer->isChecked() ? LinksStartChoice::SameServer
        : m_sameDirectory->isChecked()             ? LinksStartChoice::SameDirectory
                                                   : LinksStartChoice::None;
    if (const auto masks = m_masks->masks()) {
        o.maskMode = m_masks->mode() == MaskTypesBox::Mode::Only ? MaskMode::Only : MaskMode::AllBut;
        o.maskText = o.maskMode == MaskMode::Only ? masks->first : masks->second;
    }
    return o;
}

void TFormOptionsURL::accept()
{
    if (!m_editor.isEmpty())
        m_editor.save(chosenOptions(), m_followUp);
    QDialog::accept();
}

void TFormOptionsURL::done(int result)
{
    m_opt.OptionsURLTab = currentTab();
    QDialog::done(result);
}

} // namespace glanix
