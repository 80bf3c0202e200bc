#pragma once
// The maker's web address and pages, shared by the filter dialog and the
// setup program so the two never disagree. A reserved example domain until
// the maker's own is registered.
#define LUMIVEX_MAKER_DOMAIN "vanterra-plugins.example"

namespace lumivex {

inline constexpr char kMakerLinkHint[] = "Visit " LUMIVEX_MAKER_DOMAIN;
inline constexpr char kMakerWebAddress[] = "www." LUMIVEX_MAKER_DOMAIN;
inline constexpr char kMakerHomePage[] = "https://www." LUMIVEX_MAKER_DOMAIN;
inline constexpr char kFilterHelpPage[] = "https://www." LUMIVEX_MAKER_DOMAIN "/filterLumivex.htm";
inline constexpr char kInstallHelpPage[] = "https://www." LUMIVEX_MAKER_DOMAIN "/install.htm";

}  // namespace lumivex
