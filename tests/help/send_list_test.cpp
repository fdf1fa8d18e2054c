// kelunord-send --list: the commands from the table, filtered by number or
// word, and the older numbering; nothing matching is exit status 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

struct Outcome {
  std::string out;
  // The program's exit code, or -1 when it did not exit normally, which matches no expected status
  // below.
  int status;
};

Outcome Send(const std::string& args) {
  Outcome r{};
  // The shell splits args at blanks, so "--list 45 46" arrives as three arguments. Standard error
  // is dropped, so out holds standard output alone.
  FILE* p = popen((std::string(KELUNORD_BIN_DIR "/kelunord-send ") + args + " 2>/dev/null").c_str(), "r");
  char buf[4096];
  // Reading to the end before pclose matters: closing early could end the program by SIGPIPE and
  // turn status into -1.
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  const int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

TEST(SendList, FiltersByNumberOrWordAndListsTheOlderNumbering) {
  struct Case {
    const char* args;
    int status;
    const char* expected;  // the whole output
  } cases[] = {
      {"--list 45", 0, "45\tKelunord_FI_LeituraX\tsem parâmetros\t[legado 6]\n"},
      {"--list ESPACOENTRE", 0, "25\tKelunord_FI_EspacoEntreLinhas\tP1 inteiro\t[legado 60]\n"},
      {"--list --legacy 39", 0,
       "39\t-> 64\tKelunord_FI_ProgramaArredondamento\tsem parâmetros\n"
       "39\t-> 69\tKelunord_FI_ProgramaTruncamento\tsem parâmetros\n"},
      {"--list --legacy 2", 0, "2\t-> nenhum (resposta de comando não atribuído)\n"},
      {"--list 236", 1, ""},
      {"--list naoexiste", 1, ""},
      {"--list 45 46", 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Outcome r = Send(c.args);
    // Needed beside the text: "--list 236" and "--list 45 46" both print nothing and differ only
    // in 1 against 2.
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.expected);
  }
  const std::string all = Send("--list").out;
  // Counts newlines, so the last line must end in one too.
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 269);  // one line per assigned number
}

}  // namespace
