// The MX look-up: one UDP query to a DNS server and the walk of its answer.
//
// Answer layout (RFC 1035 4.1), big-endian:
//   offset size  meaning
//   0      2     id (ours: 4575)
//   2      2     flags
//   4      2     QDCOUNT   6 2 ANCOUNT   8 2 NSCOUNT   10 2 ARCOUNT
//   12     ...   the question: name, QTYPE (2), QCLASS (2)
//   then   ...   resource records: name, TYPE (2), CLASS (2), TTL (4), RDLENGTH (2), RDATA (RDLENGTH)
// A name is length-prefixed labels ending in a zero byte; a length byte above 63 is a pointer to offset
// (byte AND 63) * 256 + next byte, where the rest of the name continues. "mx1.example.org" is
//   03 'm' 'x' '1' 07 'e' 'x' 'a' 'm' 'p' 'l' 'e' 03 'o' 'r' 'g' 00
#include "platform/sys/dns.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <vector>

namespace kv::sys {
namespace {

constexpr std::uint16_t kQueryId = 4575;
constexpr std::uint16_t kFlagRd = 0x0100;
constexpr std::uint16_t kTypeA = 1, kTypeNs = 2, kTypeCname = 5, kTypeSoa = 6, kTypePtr = 12, kTypeMx = 15;
constexpr std::size_t kHeaderSize = 12;
constexpr int kMaxNameSteps = 2048;  // labels and pointers followed in one name: a loop ends here

void Put16(std::string& s, std::uint16_t v) {
  s.push_back(static_cast<char>(v >> 8));
  s.push_back(static_cast<char>(v & 0xFF));
}

// The answer's bytes with bounded reads: a read past the end marks the answer bad and yields 0.
struct TAnswer {
  std::string_view b;
  bool bad = false;
  std::uint8_t U8(std::size_t at) {
    if (at >= b.size()) { bad = true; return 0; }
    return static_cast<std::uint8_t>(b[at]);
  }
  std::uint16_t U16(std::size_t at) { return static_cast<std::uint16_t>(U8(at) << 8 | U8(at + 1)); }

  // Decodes the name at `at`; `next` is where the record goes on (after the name's first pointer or its
  // zero byte).
  std::string Name(std::size_t at, std::size_t& next) {
    std::string name;
    bool jumped = false;
    next = at;
    for (int steps = 0; steps < kMaxNameSteps; ++steps) {
      const std::uint8_t len = U8(at);
      if (bad) return {};
      if (len == 0) {
        if (!jumped) next = at + 1;
        return name;
      }
      if (len > 63) {
        const std::size_t to = static_cast<std::size_t>(len & 63) * 256 + U8(at + 1);
        if (bad) return {};
        if (!jumped) next = at + 2;
        jumped = true;
        at = to;
        continue;
      }
      if (at + 1 + len > b.size()) { bad = true; return {}; }
      if (!name.empty()) name.push_back('.');
      name.append(b.substr(at + 1, len));
      at += 1 + len;
    }
    bad = true;  // a pointer loop
    return {};
  }
};

bool IsAddressText(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.') return false;
  return true;
}

bool HasInAddr(std::string_view s) {
  return s.find("in-addr") != std::string_view::npos || s.find("IN-ADDR") != std::string_view::npos;
}

}  // namespace

std::string DnsMxQuery(std::string_view cDomain) {
  std::string name(cDomain);
  if (IsAddressText(name) && !HasInAddr(name)) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
      const std::size_t dot = name.find('.', from);
      parts.emplace_back(name.substr(from, dot - from));
      if (dot == std::string::npos) break;
      from = dot + 1;
    }
    std::string rev;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) rev += (rev.empty() ? "" : ".") + *it;
    name = rev + ".IN-ADDR.ARPA";
    if (name.size() > 241) return {};
  }
  if (name.empty()) return {};
  std::string q;
  Put16(q, kQueryId);
  Put16(q, kFlagRd);
  Put16(q, 1);
  Put16(q, 0);
  Put16(q, 0);
  Put16(q, 0);
  std::size_t from = 0;
  while (from <= name.size()) {
    std::size_t dot = name.find('.', from);
    if (dot == std::string::npos) dot = name.size();
    const std::size_t len = dot - from;
    if (len == 0) {
      if (dot == name.size() && from == name.size() && from > 0) break;  // a trailing dot: the root
      return {};
    }
    if (len > 63) return {};
    q.push_back(static_cast<char>(len));
    q.append(name, from, len);
    from = dot + 1;
  }
  q.push_back('\0');
  Put16(q, kTypeMx);
  Put16(q, 1);
  return q;
}

std::string DnsLastName(std::string_view cAnswer) {
  TAnswer a{cAnswer};
  if (cAnswer.size() < kHeaderSize) return {};
  const int nQuestions = a.U16(4);
  const long nRecords = static_cast<long>(a.U16(6)) + a.U16(8) + a.U16(10);
  std::size_t at = kHeaderSize;
  for (int i = 0; i < nQuestions; ++i) {
    a.Name(at, at);
    at += 4;
    if (a.bad) return {};
  }
  std::string last;
  for (long r = 0; r < nRecords; ++r) {
    a.Name(at, at);
    const std::uint16_t type = a.U16(at);
    const std::uint16_t rdLength = a.U16(at + 8);
    const std::size_t rdata = at + 10;
    if (a.bad || rdata + rdLength > cAnswer.size()) return last;
    std::size_t dummy = 0;
    switch (type) {
      case kTypeA:
        break;
      case kTypeNs:
      case kTypeCname:
      case kTypePtr: {
        std::string n = a.Name(rdata, dummy);
        if (a.bad) return last;
        last = n;
        break;
      }
      case kTypeSoa: {
        std::size_t next = 0;
        std::string primary = a.Name(rdata, next);
        std::string mailbox = a.Name(next, dummy);
        if (a.bad) return last;
        if (const std::size_t dot = mailbox.find('.'); dot != std::string::npos) mailbox[dot] = '@';
        last = mailbox;
        break;
      }
      case kTypeMx: {
        std::string n = a.Name(rdata + 2, dummy);
        return a.bad ? last : n;
      }
      default:
        return last;
    }
    at = rdata + rdLength;
  }
  return last;
}

std::string MXQUERY(std::string_view cDns, std::string_view cDomain, int nTimeoutMs, std::string* cWhy) {
  std::string ignored;
  std::string& why = cWhy ? *cWhy : ignored;
  why.clear();
  if (cDns.size() > 20 || cDomain.size() > 254 || cDns.empty()) {
    why = "no usable DNS server or domain";
    return {};
  }
  const std::string query = DnsMxQuery(cDomain);
  if (query.empty()) {
    why = "the domain cannot be asked for";
    return {};
  }
  std::string host(cDns), port = "53";
  if (const std::size_t colon = host.rfind(':'); colon != std::string::npos) {
    port = host.substr(colon + 1);
    host.resize(colon);
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 || !found) {
    why = "the DNS server " + std::string(cDns) + " is unknown";
    return {};
  }
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  std::string answer;
  if (fd >= 0 && ::connect(fd, found->ai_addr, found->ai_addrlen) == 0 &&
      ::send(fd, query.data(), query.size(), 0) == static_cast<ssize_t>(query.size())) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      char buf[2048];
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n < 0) break;
      // Only the answer to our question counts; a stray datagram is passed over.
      if (n >= 2 && static_cast<std::uint8_t>(buf[0]) == (kQueryId >> 8) &&
          static_cast<std::uint8_t>(buf[1]) == (kQueryId & 0xFF)) {
        answer.assign(buf, static_cast<std::size_t>(n));
        break;
      }
    }
  }
  if (fd >= 0) ::close(fd);
  ::freeaddrinfo(found);
  if (answer.empty())
    why = "the DNS server " + std::string(cDns) + " gave no answer within " + std::to_string(nTimeoutMs) + " ms";
  return answer.empty() ? std::string() : DnsLastName(answer);
}

}  // namespace kv::sys
