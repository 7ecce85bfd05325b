// The name and the line of a screenshot taken by a person with the s key, the same
// from the terminal and from the window.
#pragma once
#include <string>

namespace emu {

// The first free shot-NNN.png (from 001) in folder ("." when empty), as an absolute
// path; shot-overflow.png once 99 999 are taken.
std::string nextScreenshotPath(const std::string& folder);
// What is printed once it is written: "screenshot: PATH (box time S s)", S to the ms.
std::string screenshotLine(const std::string& path, double boxTimeS);

}  // namespace emu
