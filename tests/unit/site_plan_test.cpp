// Reading a site plan: RFC 4180 CSV under a header that names its columns, every fault named
// with its line, and the bounds that keep a stray file from being read without end.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "netconfig/site_plan.h"

namespace scanvale {
namespace {

using Strings = std::vector<std::string>;

// The two MACs are the same device in different letter case, so a test can show that duplicates
// are found regardless of case.
constexpr const char* kMacA = "00:1A:6E:10:00:40";
constexpr const char* kMacB = "00:1a:6e:10:00:41";

// A plan row as text, for comparison: line mac type ip netmask gateway dns.
std::string Show(const SitePlanRow& r) {
  // An unexpected type shows as ?, so a wrong enum value is visible in a failed comparison.
  const char* type = r.type == NetworkType::kDhcp ? "dhcp" : r.type == NetworkType::kStatic ? "static" : "?";
  std::string text = std::to_string(r.line);
  for (const std::string& part : {r.mac, std::string(type), r.ip, r.netmask, r.gateway, r.dns})
    text.append(" ").append(part.empty() ? "-" : part);
  return text;
}

// Parses text that must be accepted, reporting the first error if it is not, and returns each row
// as Show renders it.
Strings Parsed(const std::string& text) {
  SitePlan plan;
  Strings errors;
  // On failure, the message shows the text and the first error, or nothing when no error was
  // given.
  EXPECT_TRUE(ParseSitePlan(text, plan, errors)) << text << "\n" << (errors.empty() ? "" : errors[0]);
  Strings rows;
  for (const SitePlanRow& r : plan.rows) rows.push_back(Show(r));
  return rows;
}

TEST(SitePlanParse, AcceptedPlans) {
  const struct {
    const char* what;
    std::string text;
    Strings rows;
  } cases[] = {
      {"every column, LF",
       "mac,mode,ip,netmask,gateway,dns\n"
       "00:1A:6E:10:00:40,static,198.18.1.50,255.255.255.0,198.18.1.254,198.18.0.53\n"
       "00:1a:6e:10:00:41,dhcp,,,,\n",
       {"2 00:1A:6E:10:00:40 static 198.18.1.50 255.255.255.0 198.18.1.254 198.18.0.53",
        "3 00:1a:6e:10:00:41 dhcp - - - -"}},
      {"CR LF, no final line end",
       "mac,ip\r\n00:1A:6E:10:00:40,198.18.1.50\r\n00:1a:6e:10:00:41,198.18.1.51",
       {"2 00:1A:6E:10:00:40 static 198.18.1.50 - - -", "3 00:1a:6e:10:00:41 static 198.18.1.51 - - -"}},
      {"header in any order and letter case, mode absent means static",
       "DNS,Ip,MAC\n198.18.0.53,198.18.1.50,00:1A:6E:10:00:40\n",
       {"2 00:1A:6E:10:00:40 static 198.18.1.50 - - 198.18.0.53"}},
      {"empty cells keep, missing trailing cells too, mode in capitals",
       "mac,mode,ip,netmask,gateway,dns\n00:1A:6E:10:00:40,,,255.255.0.0\n"
       "00:1a:6e:10:00:41,DHCP\n",
       {"2 00:1A:6E:10:00:40 static - 255.255.0.0 - -", "3 00:1a:6e:10:00:41 dhcp - - - -"}},
      {"quoted cells, blanks around cells",
       "\"mac\",\"ip\"\n\"00:1A:6E:10:00:40\" , \" 198.18.1.50\"\n",
       {"2 00:1A:6E:10:00:40 static 198.18.1.50 - - -"}},
      {"an empty quoted cell",
       "mac,ip\n00:1A:6E:10:00:40,\"\"\n\"00:1a:6e:10:00:41\",\"198.18.1.51\"\n",
       {"2 00:1A:6E:10:00:40 static - - - -", "3 00:1a:6e:10:00:41 static 198.18.1.51 - - -"}},
      {"blank lines and rows of commas are skipped, a spreadsheet's UTF-8 mark too",
       "\xEF\xBB\xBFmac,ip\n\n,\n00:1A:6E:10:00:40,198.18.1.50\n \n",
       {"4 00:1A:6E:10:00:40 static 198.18.1.50 - - -"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Parsed(c.text), c.rows) << c.what;
}

TEST(SitePlanParse, QuotedLineBreakInsideACell) {
  SitePlan plan;
  Strings errors;
  // Row 2's quoted mode cell spans two lines, so the row after it starts on line 4.
  ASSERT_FALSE(ParseSitePlan("mac,mode\n00:1A:6E:10:00:40,\"st\natic\"\n00:1a:6e:10:00:41,bridge\n",
                             plan, errors));
  // The line break inside the quoted cell stays in the cell text shown in the message.
  EXPECT_EQ(errors, (Strings{"line 2: mode \"st\natic\" is neither static nor dhcp",
                             "line 4: mode \"bridge\" is neither static nor dhcp"}));
}

TEST(SitePlanParse, RefusedPlansNameEveryBadLine) {
  const struct {
    const char* what;
    std::string text;
    Strings errors;
  } cases[] = {
      {"no mac column", "ip,netmask\n198.18.1.50,255.255.255.0\n",
       {"line 1: the header names no mac column"}},
      {"unknown column", "mac,vlan\n00:1A:6E:10:00:40,7\n",
       {"line 1: unknown column \"vlan\" (the columns are mac, mode, ip, netmask, gateway and dns)"}},
      {"a column twice", "mac,IP,ip\n", {"line 1: the column ip is named twice"}},
      {"empty file", "", {"the plan is empty: it needs a header row such as mac,mode,ip,netmask,gateway,dns"}},
      {"header only", "mac,ip\r\n", {"line 1: the plan names no device"}},
      {"unknown mode", "mac,mode\n00:1A:6E:10:00:40,bridge\n",
       {"line 2: mode \"bridge\" is neither static nor dhcp"}},
      {"bad addresses, each named",
       "mac,ip,netmask,gateway,dns\n"
       "00:1A:6E:10:00:40,198.18.1.300,255.255.255.0,10.1,\n"
       "00:1a:6e:10:00:41,198.18.1.51,255.255.255.255,198.18.1.254,dns.example\n",
       {"line 2: ip \"198.18.1.300\" is not a usable IPv4 address",
        "line 2: gateway \"10.1\" is not a usable IPv4 address",
        "line 3: netmask \"255.255.255.255\" is not a usable IPv4 address",
        "line 3: dns \"dns.example\" is not a usable IPv4 address"}},
      {"bad and missing MACs", "mac,ip\n00-1A-6E-10-00-40,198.18.1.50\n,198.18.1.51\n00:1A:6E:10:00:4G\n",
       {"line 2: mac \"00-1A-6E-10-00-40\" is not a MAC address such as 00:1A:6E:10:00:40",
        "line 3: no MAC",
        "line 4: mac \"00:1A:6E:10:00:4G\" is not a MAC address such as 00:1A:6E:10:00:40"}},
      {"a short row without its mac cell", "ip,mac\n198.18.1.50\n", {"line 2: no MAC"}},
      {"more cells than columns", "mac,ip\n00:1A:6E:10:00:40,198.18.1.50,x\n",
       {"line 2: 3 cells, but the header names 2 columns"}},
      {"the same device twice, in another letter case",
       std::string("mac\n") + kMacA + "\n" + kMacB + "\n00:1a:6e:10:00:40\n",
       {"line 4: the MAC 00:1a:6e:10:00:40 is planned on line 2 already"}},
      {"a quote never closed names the line it opened on", "mac,ip\n00:1A:6E:10:00:40,\"198.18.1.50\n\n",
       {"line 2: a quoted cell is never closed"}},
      {"a quote inside a plain cell", "mac,ip\n00:1A:6E:10:00:40,198\"18\n",
       {"line 2: a quote inside a cell that does not begin with one"}},
      {"text after a closing quote", "mac,ip\n\"00:1A:6E:10:00:40\"x,198.18.1.50\n",
       {"line 2: text after the closing quote of a cell"}},
      {"a long cell is cut in the message", "mac\n" + std::string(100, 'a') + "\n",
       {"line 2: mac \"" + std::string(40, 'a') + "...\" is not a MAC address such as 00:1A:6E:10:00:40"}},
  };
  for (const auto& c : cases) {
    SitePlan plan;
    Strings errors;
    // Every bad line is reported, in line order, not just the first.
    EXPECT_FALSE(ParseSitePlan(c.text, plan, errors)) << c.what;
    EXPECT_EQ(errors, c.errors) << c.what;
    EXPECT_TRUE(plan.rows.empty()) << c.what << ": a refused plan hands out no rows";
  }
}

std::string PlanOfRows(std::size_t rows) {
  std::string text = "mac\n";
  char mac[32];
  for (std::size_t i = 0; i < rows; ++i) {
    // Each row gets a distinct MAC whose last two bytes count up from 0; for example, row 300
    // gives 02:00:00:00:01:2c.
    std::snprintf(mac, sizeof mac, "02:00:00:00:%02zx:%02zx\n", i / 256, i % 256);
    text += mac;
  }
  return text;
}

TEST(SitePlanParse, Bounds) {
  SitePlan plan;
  Strings errors;
  EXPECT_TRUE(ParseSitePlan(PlanOfRows(kMaxPlanRows), plan, errors));
  EXPECT_EQ(plan.rows.size(), kMaxPlanRows);

  EXPECT_FALSE(ParseSitePlan(PlanOfRows(kMaxPlanRows + 1), plan, errors));
  EXPECT_EQ(errors, Strings{"line 4002: the plan has more than 4000 rows"});

  std::string huge = "mac\n" + std::string(kMacA) + "\n";
  // Blank lines pad the text to one byte past kMaxPlanBytes, so only its size, not its row count,
  // can refuse it.
  huge.resize(kMaxPlanBytes + 1, '\n');
  EXPECT_FALSE(ParseSitePlan(huge, plan, errors));
  EXPECT_EQ(errors, Strings{"the plan is larger than 1048576 bytes"});
}

TEST(SitePlanFile, ReadsAFileAndRefusesAMissingOrEndlessOne) {
  char path[] = "/tmp/site-plan-test.XXXXXX";
  // mkstemp creates a unique empty file and fills in the XXXXXX; the test then writes it by name
  // through an ofstream.
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  { std::ofstream(path, std::ios::binary) << "mac,ip\r\n" << kMacA << ",198.18.1.50\r\n"; }
  SitePlan plan;
  Strings errors;
  EXPECT_TRUE(ReadSitePlanFile(path, plan, errors));
  ASSERT_EQ(plan.rows.size(), 1u);
  EXPECT_EQ(plan.rows[0].ip, "198.18.1.50");
  // Removing the file prepares the missing-file case that follows.
  std::remove(path);

  EXPECT_FALSE(ReadSitePlanFile(path, plan, errors));
  EXPECT_EQ(errors, Strings{std::string("cannot read the plan ") + path});

  // A device file that never ends is read only up to the bound.
  EXPECT_FALSE(ReadSitePlanFile("/dev/zero", plan, errors));
  // A device that never ends gets the same size message as oversized text, so the file reader
  // stops at the byte bound.
  EXPECT_EQ(errors, Strings{"the plan is larger than 1048576 bytes"});
}

}  // namespace
}  // namespace scanvale
