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
// The sync password set here is not the one the account's notes are encrypted with.
[[nodiscard]] QString syncPasswordDiffers();
// `count` records the service sent could not be used and were left out.
[[nodiscard]] QString recordsSkipped(int count);
// Notes came encrypted while this device syncs without a sync password.
[[nodiscard]] QString encryptedElsewhere();
// The desktop's keyring did not keep a secret: the login and keys are held for this session.
[[nodiscard]] QString credentialsForSessionOnly();
// The service did not take a changed field of a note (it is sent again).
[[nodiscard]] QString fieldRefused();
// The AI key was taken but the keyring did not keep it.
[[nodiscard]] QString aiKeyForSessionOnly();
} // namespace CloudTexts
