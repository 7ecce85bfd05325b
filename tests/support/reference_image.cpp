/*
 * Compares a test's PNG screenshot with a stored reference image, or overwrites the reference when
 * asked, and hands out paths for new screenshots. matchesReference returns a gtest assertion
 * result, so a failure message names both files and the size or pixel difference. Screenshots go
 * under the build tree and references under the source tree, so refreshing a reference changes the
 * repository.
 */
#include "support/reference_image.h"

#include <cstdlib>
#include <filesystem>

#include "emulator/graphics/png.h"

namespace testsupport {

::testing::AssertionResult matchesReference(const std::string& shot, const std::string& name,
                                            int channelTolerance, double maxDifferingFraction) {
  const std::string reference = std::string(SCRUTA_SOURCE_DIR "/tests/reference/") + name;
  std::string error;
  emu::RgbImage now, expected;
  // The screenshot is read before the update branch, so an unreadable shot can never replace a
  // good reference.
  if (!emu::readPng(shot, now, &error)) return ::testing::AssertionFailure() << "screenshot: " << error;
  // Only presence is tested: getenv is non-null even for SCRUTA_UPDATE_REFERENCES set to an empty
  // value, and the run then copies instead of comparing.
  if (std::getenv("SCRUTA_UPDATE_REFERENCES")) {
    std::error_code ec;
    std::filesystem::copy_file(shot, reference, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return ::testing::AssertionFailure() << "cannot write " << reference << ": " << ec.message();
    return ::testing::AssertionSuccess() << "reference written: " << reference;
  }
  if (!emu::readPng(reference, expected, &error))
    return ::testing::AssertionFailure() << error << " (SCRUTA_UPDATE_REFERENCES=1 writes it from this run)";
  // channelTolerance sets how far a channel may differ before its pixel counts as differing; the
  // size check comes first because the fraction only makes sense for images of equal size.
  const emu::ImageDifference d = emu::compareImages(now, expected, channelTolerance);
  if (!d.sameSize)
    return ::testing::AssertionFailure() << now.width << "x" << now.height << " against the reference's "
                                         << expected.width << "x" << expected.height << "; see " << shot;
  // Both fractions are printed as percentages: a differingFraction of 0.03 against a limit of 0.01
  // reads "3% of the pixels differ (at most 1% may)".
  if (d.differingFraction > maxDifferingFraction)
    return ::testing::AssertionFailure() << d.differingFraction * 100 << "% of the pixels differ (at most "
                                         << maxDifferingFraction * 100 << "% may), by up to "
                                         << d.maxChannelDifference << "; see " << shot << " against "
                                         << reference;
  return ::testing::AssertionSuccess();
}

// The folder is created on every call, so callers can write to the returned path at once; an
// existing folder is left as it is.
std::string screenshotPath(const std::string& name) {
  const std::filesystem::path dir = SCRUTA_BINARY_DIR "/screenshots";
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

}  // namespace testsupport
