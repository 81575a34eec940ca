#include "agents/PropertiesEditor.h"

#include "store/NextCheck.h"
#include "config/IniFile.h"
#include "tests/agents/ElementFixture.h"

#include <gtest/gtest.h>

using namespace glanix;
using namespace glanix::test;

namespace {

struct RecordingFollowUp final : PropertiesFollowUp {
    QStringList calls;

    void analysePage(TElement& e) override { calls << "analyse " + e.GetName(); }

    void queueImages(TElement& e) override { calls << "images " + e.GetName(); }

    void queueLinks(TElement& e) override { calls << "links " + e.GetName(); }

    void refreshInformationView(TElement& e) override { calls << "view " + e.GetName(); }
};

struct PropertiesEditorTest : ElementFixture {
    QString stored(TElement* e, QStringView key)
    {
        return IniFile(e->GetIniFileName()).readString(u"Glanix", key, "<absent>");
    }
};

TEST_F(PropertiesEditorTest, ShowsInheritedValuesAndTheCredentialsApart)
{
    TElement* site = add(agent, kindAddress, "Site", "http://jean:secret@www.site.fr/prive/index.html");
    PropertiesEditor editor({site});
    const ElementOptions& o = editor.shown();
    EXPECT_EQ(o.name, "Site");
    EXPECT_EQ(o.url, "http://www.site.fr/prive/index.html");
    EXPECT_EQ(o.user, "jean");
    EXPECT_EQ(o.password, "secret");
    // The defaults of the root element reach the address through the agent.
    EXPECT_EQ(o.versions, 1);
    EXPECT_EQ(o.downLoadType, 0);
    EXPECT_EQ(o.refresh, (RefreshPolicy {RefreshMode::Automatic, true}));
    EXPECT_EQ(o.active, true);
    EXPECT_EQ(o.downLoadImages, true);
    EXPECT_EQ(o.maskMode, MaskMode::AllBut);
    EXPECT_EQ(o.maskText, "");
    EXPECT_FALSE(editor.grouped());
    EXPECT_TRUE(editor.showsAddress());
    EXPECT_TRUE(editor.offersDepthTab());
    EXPECT_TRUE(editor.showsNextCheck());
}

TEST_F(PropertiesEditorTest, WhatEachKindOffers)
{
    TElement* folder = add(agent, kindFolder, "Docs");
    TElement* pdf = add(folder, kindAddress, "Notice", "http://www.site.fr/notice.pdf", "application/pdf");
    TElement* site = add(folder, kindAddress, "Site", "http://www.site.fr/");

    PropertiesEditor root({store.RootElement()});
    EXPECT_EQ(root.shown().name, "");
    EXPECT_FALSE(root.offersDepthTab());
    EXPECT_FALSE(root.showsAddress());

    PropertiesEditor forFolder({folder});
    EXPECT_TRUE(forFolder.offersDepthTab());
    EXPECT_TRUE(forFolder.offersImages());
    EXPECT_FALSE(forFolder.showsAddress());
    EXPECT_FALSE(forFolder.showsNextCheck());

    PropertiesEditor forPdf({pdf});
    EXPECT_FALSE(forPdf.offersDepthTab());
    EXPECT_FALSE(forPdf.offersImages());
    EXPECT_TRUE(forPdf.showsAddress());

    // The depth tab stays only if every element allows it.
    EXPECT_FALSE(PropertiesEditor({site, pdf}).offersDepthTab());
    EXPECT_TRUE(PropertiesEditor({site, folder}).offersDepthTab());
}

TEST_F(PropertiesEditorTest, SavingOneElementWritesEveryOptionAndItsFile)
{
    TElement* site = add(agent, kindAddress, "Site", "http://www.site.fr/dossier/index.html");
    site->SetDownLoadLinksDepth(2);
    RecordingFollowUp followUp;
    PropertiesEditor editor({site});
    ElementOptions o = editor.shown();
    o.name = "  Mon site ";
    o.url = "www.site.fr/dossier/accueil.html";
    o.user = "jean";
    o.password = "pw";
    o.refresh = refreshPolicyFromCode(3.07);
    o.versions = 4;
    o.downLoadType = 1;
    o.depth = 1;
    o.linksStartChoice = LinksStartChoice::SameDirectory;
    o.maskMode = MaskMode::Only;
    o.maskText = " *.htm* *.shtm* *.txt ";
    editor.save(o, &followUp);

    EXPECT_EQ(site->GetName(), "Mon site");
    EXPECT_EQ(site->Node()->text(), "Mon site");
    EXPECT_EQ(site->GetURL(), "http://jean:pw@www.site.fr/dossier/accueil.html");
    EXPECT_DOUBLE_EQ(site->Frequency, 3.07);
    EXPECT_EQ(site->Versions, 4);
    EXPECT_EQ(site->DownLoadType, 1);
    EXPECT_EQ(site->GetDownLoadLinksDepth(), 1);
    EXPECT_EQ(site->GetDownLoadLinksStart(), "http://jean:pw@www.site.fr/dossier/");
    EXPECT_EQ(site->GetIncludeMask(), "*.htm* *.shtm* *.txt");
    EXPECT_EQ(site->GetExcludeMask(), "");

    EXPECT_TRUE(home.exists("Veille/Favs/Mon site.url"));
    EXPECT_FALSE(home.exists("Veille/Favs/Site.url"));
    EXPECT_EQ(stored(site, u"Frequency").replace(',', '.'), "3.07");
    EXPECT_EQ(stored(site, u"IncludeMask"), "*.htm* *.shtm* *.txt");
    EXPECT_EQ(IniFile(site->GetIniFileName()).readString(u"InternetShortcut", u"URL"),
              "http://jean:pw@www.site.fr/dossier/accueil.html");
    EXPECT_EQ(followUp.calls,
              QStringList({"analyse Mon site", "images Mon site", "links Mon site", "view Mon site"}));
}

TEST_F(PropertiesEditorTest, GroupedPropertiesLeaveWhatDiffersAlone)
{
    TElement* a = add(agent, kindAddress, "A", "http://a.fr/");
    TElement* b = add(agent, kindAddress, "B", "http://b.fr/x/");
    a->SetFrequency(0);
    b->SetFrequency(5.02);
    a->SetVersions(3);
    b->SetVersions(3);
    a->SetExcludeMask("*.zip");
    b->SetExcludeMask("*.exe");
    RecordingFollowUp followUp;

    PropertiesEditor editor({a, b, a});
    ASSERT_EQ(editor.elements().size(), 2u);
    const ElementOptions& shown = editor.shown();
    EXPECT_TRUE(editor.grouped());
    EXPECT_EQ(shown.refresh, std::nullopt);
    EXPECT_EQ(shown.versions, 3);
    EXPECT_EQ(shown.maskMode, MaskMode::AllBut);
    EXPECT_EQ(shown.maskText, std::nullopt);
    EXPECT_EQ(shown.name, "");
    EXPECT_EQ(shown.url, "");

    ElementOptions o = shown;
    o.active = false;
    o.linksStartChoice = LinksStartChoice::SameServer;
    editor.save(o, &followUp);
    EXPECT_DOUBLE_EQ(a->Frequency, 0);
    EXPECT_DOUBLE_EQ(b->Frequency, 5.02);
    EXPECT_EQ(a->GetExcludeMask(), "*.zip");
    EXPECT_EQ(b->GetExcludeMask(), "*.exe");
    EXPECT_FALSE(a->GetActive());
    EXPECT_FALSE(b->GetActive());
    EXPECT_EQ(a->GetName(), "A");
    EXPECT_EQ(b->GetURL(), "http://b.fr/x/");
    // Each takes the server of its own address.
    EXPECT_EQ(a->GetDownLoadLinksStart(), "http://a.fr");
    EXPECT_EQ(b->GetDownLoadLinksStart(), "http://b.fr");
    EXPECT_EQ(stored(b, u"Active"), "0");
    EXPECT_TRUE(followUp.calls.isEmpty());
}

TEST_F(PropertiesEditorTest, DefaultsAreSavedInGlanixIniAndReachNewAddresses)
{
    PropertiesEditor root({store.RootElement()});
    ElementOptions o = root.shown();
    o.versions = 5;
    o.refresh = RefreshPolicy {RefreshMode::Once};
    root.save(o);
    IniFile ini(home.file("Glanix.ini"));
    EXPECT_EQ(ini.readString(u"Glanix", u"Versions"), "5");
    EXPECT_EQ(ini.readString(u"Glanix", u"Frequency"), "-3");
    TElement* site = add(agent, kindAddress, "Site", "http://www.site.fr/");
    EXPECT_EQ(PropertiesEditor({site}).shown().versions, 5);
}

TEST_F(PropertiesEditorTest, NextCheckOfAnElementUsesTheStoreClock)
{
    TElement* site = add(agent, kindAddress, "Site", "http://www.site.fr/");
    const TDateTime now = home.env().now();
    site->BeforeLastModified = now - 2.5;
    site->LastModified = now - 0.5;
    site->LastVerified = now - 0.5;
    // Modified two days after the previous version and verified then: 1.32 days later,
    // less two hours.
    EXPECT_NEAR(nextCheckTime(*site), now - 0.5 + 1.32 - 2.0 / 24, 1e-9);
    EXPECT_EQ(nextCheckText(*site), "dans 1 jour");
    home.clock().advanceDays(0.5);
    EXPECT_EQ(nextCheckText(*site), "dans 6 heures");
    home.clock().advanceDays(0.25);
    EXPECT_EQ(nextCheckText(*site), "dès que possible");
}

} // namespace

namespace {

TEST_F(PropertiesEditorTest, SavingAPageMakesTheImagesAndLinksOfItsStoredCopy)
{
    TElement* site = add(agent, kindAddress, "Site", "http://www.site.fr/index.htm");
    site->LastModified = 1;
    home.write(site->GetSavePath().mid(home.path().size()),
               "<html><body><img src=\"logo.gif\"><a href=\"suite.htm\">suite</a></body></html>");

    PropertiesEditor editor({site});
    ElementOptions chosen = editor.shown();
    chosen.downLoadImages = true;
    chosen.depth = 1;
    StoredPageFollowUp followUp;
    editor.save(chosen, &followUp);

    ASSERT_EQ(site->Ext()->ImgList.size(), 1u);
    EXPECT_EQ(site->Ext()->ImgList.front()->GetURL(), "http://www.site.fr/logo.gif");
    TreeNode* child = site->Node()->firstChild();
    while (child && child->element()->Kind != kindPage)
        child = child->nextSibling();
    ASSERT_TRUE(child);
    EXPECT_EQ(child->element()->GetURL(), "http://www.site.fr/suite.htm");
}

} // namespace
