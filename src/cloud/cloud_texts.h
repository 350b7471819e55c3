#pragma once

#include <QString>

// Texts of the cloud service settings that the message catalogue does not hold, in the current
// interface language.
namespace CloudTexts {
[[nodiscard]] QString notConfigured();   // no cloud service address is set
[[nodiscard]] QString service();         // "Cloud service"
[[nodiscard]] QString siteAddress();
[[nodiscard]] QString apiAddress();
[[nodiscard]] QString storageAddress();
[[nodiscard]] QString fileHostAddress();
[[nodiscard]] QString serviceDomain();
[[nodiscard]] QString derivedHint();     // "Empty: derived from the site address"
[[nodiscard]] QString insecureAddress(); // refused: neither https nor this computer
[[nodiscard]] QString notSet();
[[nodiscard]] QString encryptedSyncUnavailable(); // the encrypted sync mode cannot run here
[[nodiscard]] QString syncProgress(int done, int total); // "Syncing notes 10 / 25"
} // namespace CloudTexts
