#pragma once

#include <filesystem>

namespace domivo::test {

// Writes a fresh self-signed certificate for 127.0.0.1 and its key as PEM files.
void writeSelfSignedCertificate(const std::filesystem::path& cert,
                                const std::filesystem::path& key);

} // namespace domivo::test
