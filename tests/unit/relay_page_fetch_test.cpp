// The relay page fetch's redirect rule: the addresses a redirect may not lead to.

#include <arpa/inet.h>
#include <netinet/in.h>

#include <gtest/gtest.h>

#include "discovery/relay_page.h"

namespace scanvale {
namespace {

TEST(RelayRedirects, WorkstationOnlyAddresses) {
  const struct {
    const char* address;
    bool refused;
  } cases[] = {
      {"127.0.0.1", true},   {"127.8.9.10", true},  {"0.0.0.0", true},
      {"169.254.1.1", true}, {"::1", true},         {"::", true},
      {"fe80::1", true},     {"::ffff:127.0.0.1", true}, {"::ffff:169.254.0.9", true},
      {"198.18.1.30", false}, {"10.0.0.1", false},  {"169.255.0.1", false},
      {"2001:db8::1", false}, {"::ffff:198.18.1.30", false},
  };
  for (const auto& c : cases) {
    sockaddr_storage storage{};
    std::size_t length = 0;
    // A colon marks IPv6 text. The length passed matches the structure that was filled, since the
    // check receives both.
    if (std::string(c.address).find(':') == std::string::npos) {
      auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
      v4->sin_family = AF_INET;
      ASSERT_EQ(inet_pton(AF_INET, c.address, &v4->sin_addr), 1) << c.address;
      length = sizeof *v4;
    } else {
      auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
      v6->sin6_family = AF_INET6;
      ASSERT_EQ(inet_pton(AF_INET6, c.address, &v6->sin6_addr), 1) << c.address;
      length = sizeof *v6;
    }
    EXPECT_EQ(IsWorkstationOnlyAddress(reinterpret_cast<sockaddr*>(&storage), length), c.refused)
        << c.address;
  }
}

}  // namespace
}  // namespace scanvale
