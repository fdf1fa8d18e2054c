// --set: which names and values are taken, and how --settings shows them.
#include <gtest/gtest.h>

#include <sstream>

#include "app/settings_cli.h"

namespace kelunord::app {
namespace {

// Each row starts from fresh records, so the shown text also fixes what unnamed settings hold: the
// second row leaves out AutoStart and RunAtStartup and expects 0 for both. Names match in either
// case, and com9 is kept as COM9. Only the first equals sign splits an argument, so
// Path=/srv/pdv=1 keeps its tail. ExeMode=4294967297 is 2^32 + 1, which would pass as mode 1 if it
// were cut to 32 bits.
TEST(SettingsCommandLine, AssignmentsAreCheckedAndApplied) {
  struct Case {
    std::vector<std::string> args;
    const char* error;   // part of the message; empty when accepted
    const char* shown;   // the record afterwards, when accepted
  } cases[] = {
      {{"COM=COM3", "Path=C:\\PDV", "ExeMode=2", "AutoStart=1", "ArqLog=true", "RunAtStartup=0"}, "",
       "COM=COM3\nPath=C:\\PDV\nExeMode=2\nAutoStart=1\nArqLog=1\nRunAtStartup=0\n"},
      {{"arqlog=1", "Path=/srv/pdv=1", "COM=com9", "ExeMode=1"}, "",
       "COM=COM9\nPath=/srv/pdv=1\nExeMode=1\nAutoStart=0\nArqLog=1\nRunAtStartup=0\n"},
      // What the manual page refuses: the driver reaches COM1 to COM9, and the window has two modes.
      {{"COM="}, "inválido para COM", ""},
      {{"COM=COM10"}, "inválido para COM", ""},
      {{"COM=COM0"}, "inválido para COM", ""},
      {{"COM=/dev/ttyS0"}, "inválido para COM", ""},
      {{"ExeMode=-7"}, "inválido para ExeMode", ""},
      {{"ExeMode=0"}, "inválido para ExeMode", ""},
      {{"ExeMode=3"}, "inválido para ExeMode", ""},
      {{"Porta=COM2"}, "configuração desconhecida \"Porta\"", ""},
      {{"COM"}, "não é Nome=valor", ""},
      {{"AutoStart=2"}, "inválido para AutoStart", ""},
      {{"AutoStart="}, "inválido para AutoStart", ""},
      {{"ExeMode=1.5"}, "inválido para ExeMode", ""},
      {{"ExeMode=4294967297"}, "inválido para ExeMode", ""},
      {{"ExeMode= 2"}, "inválido para ExeMode", ""},
      {{"Path="}, "inválido para Path", ""},
      {{"Path=C:\\a\nPorta=COM9"}, "inválido para Path", ""},
      {{"COM=COM1\r\nretorno=0"}, "inválido para COM", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    settings::TStatus status;
    settings::HttpSettings http;
    settings::LogSettings log;
    // One --set may mix names of all three groups, so the call takes all three records, even
    // though the rows here fill only the first.
    std::string error = ApplyAssignments(c.args, status, http, log);
    // A non-empty error text marks a refused row. Its message is searched for a part only, and the
    // print below is skipped.
    if (*c.error) {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      continue;
    }
    EXPECT_EQ(error, "");
    std::ostringstream out;
    PrintSettings(status, out);
    // The whole text is compared, so the order of the lines counts too: it is the order of
    // PrintSettings, not that of the arguments.
    EXPECT_EQ(out.str(), c.shown);
  }
}

// The rows fix what each name tolerates: an empty HttpToken is taken but an empty HttpBind is not,
// and a blank separates two names in HttpHosts but is refused in HttpBind. Port 0 is accepted and
// 65536 is the first value too large.
TEST(SettingsCommandLine, HttpSettingsAreCheckedAndTheTokenNeverShown) {
  struct Case {
    std::vector<std::string> args;
    const char* error;  // part of the message; empty when accepted
    const char* shown;  // the Http lines afterwards, when accepted
  } cases[] = {
      {{"HttpPort=8080", "HttpBind=0.0.0.0", "HttpToken=s3cret", "HttpOrigins=https://pdv.example",
        "HttpHosts=caixa1.loja caixa2.loja"},
       "",
       "HttpPort=8080\nHttpBind=0.0.0.0\nHttpToken=(definido)\nHttpOrigins=https://pdv.example\n"
       "HttpHosts=caixa1.loja caixa2.loja\n"},
      {{"httpport=0", "HttpToken="}, "", "HttpPort=0\nHttpBind=127.0.0.1\nHttpToken=\nHttpOrigins=\nHttpHosts=\n"},
      {{"HttpPort=65536"}, "inválido para HttpPort", ""},
      {{"HttpPort=-1"}, "inválido para HttpPort", ""},
      {{"HttpBind="}, "inválido para HttpBind", ""},
      {{"HttpBind=127.0.0.1 x"}, "inválido para HttpBind", ""},
      {{"HttpToken=a\nb"}, "inválido para HttpToken", ""},
      {{"HttpOrigins=a\r\nb"}, "inválido para HttpOrigins", ""},
      {{"HttpHosts=a\r\nb"}, "inválido para HttpHosts", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    settings::TStatus status;
    settings::HttpSettings http;
    settings::LogSettings log;
    std::string error = ApplyAssignments(c.args, status, http, log);
    EXPECT_EQ(error.find("s3cret"), std::string::npos);
    // Both searches come before the branch, so they hold for accepted and refused rows alike. This
    // one bites on the HttpToken row; the origins and hosts rows carry a carriage return as well
    // and do not match it.
    EXPECT_EQ(error.find("a\nb"), std::string::npos);  // a token's text stays out of the message
    if (*c.error) {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      continue;
    }
    EXPECT_EQ(error, "");
    std::ostringstream out;
    PrintHttpSettings(http, out);
    EXPECT_EQ(out.str(), c.shown);
    EXPECT_EQ(out.str().find("s3cret"), std::string::npos);
  }
}

// Both ends of the range are accepted, 0 and 1024, and 1025 is refused. 4294967300 is 2^32 + 4,
// which would look like a valid 4 if it were cut to 32 bits.
TEST(SettingsCommandLine, TheLogSizeLimitIsBounded) {
  struct Case {
    const char* arg;
    const char* shown;  // the line afterwards; empty when refused
  } cases[] = {
      {"ArqLogMaxMB=0", "ArqLogMaxMB=0\n"},       {"arqlogmaxmb=1024", "ArqLogMaxMB=1024\n"},
      {"ArqLogMaxMB=16", "ArqLogMaxMB=16\n"},     {"ArqLogMaxMB=1025", ""},
      {"ArqLogMaxMB=-1", ""},                     {"ArqLogMaxMB=4MB", ""},
      {"ArqLogMaxMB=", ""},                       {"ArqLogMaxMB=4294967300", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    settings::TStatus status;
    settings::HttpSettings http;
    settings::LogSettings log;
    std::string error = ApplyAssignments({c.arg}, status, http, log);
    // Here an empty shown text marks the refusal, because every refused row must give the same
    // message and needs no column for it.
    if (!*c.shown) {
      EXPECT_NE(error.find("inválido para ArqLogMaxMB: esperado um tamanho em MiB, de 0 (sem limite) a 1024"), std::string::npos)
          << error;
      continue;
    }
    EXPECT_EQ(error, "");
    std::ostringstream out;
    PrintLogSettings(log, out);
    EXPECT_EQ(out.str(), c.shown);
  }
}

}  // namespace
}  // namespace kelunord::app
