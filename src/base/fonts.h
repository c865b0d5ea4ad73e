#pragma once

class QGuiApplication;

// The font families the views name, mapped onto faces Debian installs:
//   "HarmonyOS Sans"          Noto Sans CJK SC, regular (its bold face for bold text)
//   "HarmonyOS Sans Bold"     Noto Sans CJK SC, bold
//   "HarmonyOS Sans SC-Bold"  Noto Sans CJK SC, bold
//   "Italic"                  Open Sans Italic and Bold Italic
//   "DIGITO"                  DSEG7 Classic, regular and bold
//   "QUILLPEN"                Dancing Script, regular and bold
// Each name holds only the faces above, so the weight comes from the name: a Text naming
// "HarmonyOS Sans Bold" draws bold without font.bold. Characters a face lacks (Chinese in
// "Italic", "DIGITO" or "QUILLPEN") fall back to Noto Sans CJK SC. Unless the user sets
// FC_LANG, fontconfig's language is Simplified Chinese, so text naming no family is drawn
// in Noto Sans CJK SC too rather than in whichever CJK face the locale happens to favour.
namespace Fonts {

// Builds the process's fontconfig configuration with the families above and makes it the
// current one. Qt reads fontconfig once, when the first font is resolved, so this runs
// before the QGuiApplication exists (a test with QTEST_MAIN can call it from a
// Q_CONSTRUCTOR_FUNCTION). Runs once; later calls return the first result. Returns false
// when a face is not installed or the configuration could not be built; the faces found
// are registered all the same, and each missing one is named in a warning.
bool registerFamilies();

// Qt clears fontconfig's application fonts whenever an application font is removed
// (QFontDatabase::removeApplicationFont), which drops the families above with them; this
// adds them back each time. Call once the QGuiApplication exists.
void keepRegistered(QGuiApplication &app);

} // namespace Fonts
