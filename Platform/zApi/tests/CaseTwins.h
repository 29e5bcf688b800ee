// Pairs of names and whether Windows' file systems take them for one file: Unicode's simple upper case
// where the two letters are a case pair one for one, per UTF-16 unit, with no normalisation.
#pragma once

namespace ZapiTests {

struct CaseTwins {
  const char* a;
  const char* b;
  bool oneFile;
};

inline constexpr CaseTwins kCaseTwins[] = {
    {"zyk.dll", "ZYK.DLL", true},
    {"lib.so", "lib.s0", false},
    {"\u03c3x.dll", "\u03a3x.dll", true},        // σ, Σ
    {"\u03c2x.dll", "\u03a3x.dll", false},       // ς, Σ: Σ's lower case is σ
    {"\u03c2x.dll", "\u03c3x.dll", false},       // ς, σ
    {"\u0131x.dll", "Ix.dll", false},            // ı, I: I's lower case is i
    {"\u0131x.dll", "ix.dll", false},            // ı, i
    {"\u212ax.dll", "kx.dll", false},            // the Kelvin sign, k: k's upper case is K
    {"\u212ax.dll", "Kx.dll", false},            // the Kelvin sign, K
    {"\u017fx.dll", "sx.dll", false},            // ſ, s
    {"\u017fx.dll", "Sx.dll", false},            // ſ, S
    {"\u01c6x.dll", "\u01c4x.dll", true},        // ǆ, Ǆ
    {"\u01c5x.dll", "\u01c4x.dll", false},       // ǅ (title case), Ǆ
    {"\u01c5x.dll", "\u01c6x.dll", false},       // ǅ, ǆ
    {"\u00dfx.dll", "\u1e9ex.dll", false},       // ß, ẞ: ß has no upper case of one letter
    {"stra\u00dfe.dll", "STRASSE.DLL", false},   // nor of two
    {"\u00b5x.dll", "\u039cx.dll", false},       // the micro sign, Μ
    {"\u03bcx.dll", "\u039cx.dll", true},        // μ, Μ
    {"\u00ffx.dll", "\u0178x.dll", true},        // ÿ, Ÿ
    {"Pr\u00fcfung", "PR\u00dcFUNG", true},
    {"\u0394\u03bf\u03ba\u03b9\u03bc\u03ae", "\u0394\u039f\u039a\u0399\u039c\u0389", true}, // Δοκιμή, ΔΟΚΙΜΉ
    {"\u0442\u0435\u0441\u0442", "\u0422\u0415\u0421\u0422", true},                           // тест, ТЕСТ
    {"\uff5a\uff59\uff4b", "\uff3a\uff39\uff2b", true},                                       // full width
    {"\u6e2c\u5b9a", "\u6e2c\u5b9a", true},                                                   // 測定
    {"e\u0301.dll", "E\u0301.DLL", true},        // a combining mark stays where it is
    {"\u00e9.dll", "e\u0301.dll", false},        // é, e + combining acute: no normalisation
    {"\U00010428.dll", "\U00010400.dll", false}, // Deseret: two units each, neither folded
};

} // namespace ZapiTests
