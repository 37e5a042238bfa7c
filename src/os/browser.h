// Opening web pages in the user's own browser.
#pragma once

#include <string>

class cJNString;

namespace platform {

// The product's web page, the one page the game opens; a setting with a default.
std::string ProductWebPage();
void SetProductWebPage(const std::string& address);

// Hands the address to the desktop's opener (`xdg-open`, found on PATH, started without a shell).
// True when the opener started and did not report a failure within a short wait; a slow opener is
// left running and reaped when it ends.
bool OpenInExternalBrowser(const std::string& address);

} // namespace platform

// Opens the product's web page; both arguments are ignored, so no outside text reaches the opener.
bool VX9ViewExternalWebBrowser(const cJNString& address, bool flag);
