#pragma once

#include "core/update/update_info.h"

#include <QString>
#include <optional>

// Why a downloaded installer must not be started, or none when it may: when the feed gave a length
// the file must have exactly that size, and the feed's Ed25519 signature (base64) must verify over
// the whole file against the publisher's public key (base64 of its 32 bytes). A missing signature
// or key fails.
std::optional<QString> installerVerificationError(const QString &path, const UpdateInfo &info, const QString &publicKey);
