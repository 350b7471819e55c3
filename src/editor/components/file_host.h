#pragma once

#include <QString>

// Whether `address` is served by the file host whose domain is `hostDomain`: an http(s) address
// whose host is that domain or a subdomain of it. The host is compared, not the text, so an
// address that merely mentions the domain (in its path, query or user part, or as a prefix of
// another domain) does not count. False for an empty domain.
[[nodiscard]] bool isOnFileHost(const QString& address, const QString& hostDomain);
