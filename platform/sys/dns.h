// The mail exchanger of a domain, asked of a DNS server over UDP (RFC 1035): the query packet, the walk of
// the answer, and the one round trip. The answer is outside input: every read is bounded by the packet,
// compressed names may not loop, and a damaged answer yields "" rather than a guess.
#pragma once

#include <string>
#include <string_view>

namespace kv::sys {

// The query: header id 4575, only RD set, one question (QTYPE 15 MX, QCLASS 1 IN), the name as length-prefixed
// labels ending in a zero byte. A digits-and-dots domain (not already "in-addr") becomes its reverse-lookup
// name (bytes reversed + ".IN-ADDR.ARPA"). "" when the name cannot be put in a query (an empty label, a label
// over 63 bytes, a reverse name over 241 characters).
std::string DnsMxQuery(std::string_view cDomain);

// The last name the answer decodes: an MX record's exchange, an SOA record's mailbox with its first "."
// turned into "@" (a domain without MX), ""; A, NS, CNAME and PTR records are passed over.
std::string DnsLastName(std::string_view cAnswer);

// Sends the query to cDns ("a.b.c.d" or a host name, optionally ":port"; port 53 by default) and returns
// DnsLastName of the answer, "" on any failure or after nTimeoutMs without one. cDns of more than 20
// characters or a domain of more than 254 gives "".
// cWhy, when given, says why nothing came back from the server ("" when it answered).
std::string MXQUERY(std::string_view cDns, std::string_view cDomain, int nTimeoutMs = 3000, std::string* cWhy = nullptr);

}  // namespace kv::sys
