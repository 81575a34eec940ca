#pragma once

#include <QString>
#include <QStringList>
#include <array>

// The per-address option rules that need neither a widget nor an element: file-type masks,
// the user name and password kept inside an address, how a typed or pasted address is
// completed, and the refresh policy codes. The properties dialog and the two wizards use them.
namespace glanix {

// --- File-type masks ----------------------------------------------------------------------

enum class MaskSet { HtmlText, Images, Sounds, Video, Zip, Programs };
constexpr int kMaskSetCount = 6;
QString maskSetMasks(MaskSet set);

// Tokens of a mask list, separated by blanks, commas or semicolons.
QStringList maskTokens(QStringView list);
// Masks of `set` missing from `list` are put in front, one blank after each; the result ends
// with a blank. Masks compare as whole tokens, letter case ignored.
QString addMasks(const QString& list, const QString& set);
QString removeMasks(const QString& list, const QString& set);
bool containsAllMasks(const QString& list, const QString& set);

// --- User name and password inside an address ----------------------------------------------

struct AddressCredentials {
    QString address; // without user name and password
    QString user;
    QString password;
};

// Only the part between "//" and the path counts, so an "@" in a path or a dot in a user name
// does not confuse it.
AddressCredentials splitCredentials(const QString& url);
// With a user name: "scheme://user:password@rest" (no ":" without a password), replacing any
// credentials already in `url`. Without one, `url` unchanged.
QString composeAddress(const QString& url, const QString& user, const QString& password);

// --- Typing and pasting addresses ------------------------------------------------------------

// "http://" in front of an address that has no scheme; a half-typed scheme ("htt") is left alone.
QString addScheme(const QString& address);
// The clipboard's text when it looks like an address, else empty.
QString addressFromClipboard(const QString& clipboardText);

// --- Refresh policy ------------------------------------------------------------------------------

enum class RefreshMode { Systematic, Automatic, Once, Scheduled };

struct RefreshPolicy {
    RefreshMode mode = RefreshMode::Systematic;
    bool onlyIfRead = true; // with Automatic
    int daysAfterModification = 1; // with Scheduled, 1..999
    int period = 0; // with Scheduled, 0..99

    bool operator==(const RefreshPolicy&) const = default;
};

// The `Frequency` code: 0, -1, -2, -3 or days + period / 100.
double frequencyCode(const RefreshPolicy& policy);
RefreshPolicy refreshPolicyFromCode(double frequency);

} // namespace glanix
