// The generated help: one page per assigned command number that names its
// function and lists its arguments in the table's order and kinds; no page
// for an unassigned number; the written pages with their tables filled in.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "help/command_catalog.h"
#include "help/help_pages.h"
#include "temp_dir.h"

namespace kelunord::help {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;

const fs::path kPages = KELUNORD_HELP_OUT;

TEST(HelpPages, OnePagePerCommandNumberMatchingTheTable) {
  int pages = 0;
  for (int32_t n = -1; n <= HighestCommand() + 1; ++n) {
    SCOPED_TRACE(n);
    const fs::path page = kPages / CommandPageName(n);
    const CommandInfo* c = FindCommand(n);
    if (!c) {
      EXPECT_FALSE(fs::exists(page));
      continue;
    }
    ++pages;
    ASSERT_TRUE(fs::exists(page));
    const std::string html = ReadFile(page);
    EXPECT_NE(html.find("<h1>Comando " + std::to_string(n) + ": " + std::string(c->function) + "</h1>"),
              std::string::npos);
    // Each argument's row, in order, with its kind; none beyond the last.
    size_t at = 0;
    for (size_t i = 0; i < c->args.size(); ++i) {
      const std::string row = "<tr><td>P" + std::to_string(i + 1) + "</td><td>" + std::string(KindName(c->args[i])) + "</td>";
      at = html.find(row, at);
      ASSERT_NE(at, std::string::npos) << row;
    }
    EXPECT_EQ(html.find("<tr><td>P" + std::to_string(c->args.size() + 1) + "</td>"), std::string::npos);
    for (const LegacyLink& l : LegacyLinksOf(n)) EXPECT_NE(html.find(LegacyLinkText(l)), std::string::npos);
  }
  EXPECT_EQ(pages, static_cast<int>(Commands().size()));
}

TEST(HelpPages, KindsAndLegacyNumbersComeFromTheTables) {
  // A few rows whose shape is known: a text pair, an integer, a result integer, no arguments.
  struct Case {
    int32_t number;
    const char* function;
    std::vector<ArgKind> args;
    const char* legacy;
  } cases[] = {
      {45, "Kelunord_FI_LeituraX", {}, "legado 6"},
      {25, "Kelunord_FI_EspacoEntreLinhas", {ArgKind::Integer}, "legado 60"},
      {32, "Kelunord_FI_FlagsFiscais", {ArgKind::Scratch}, "legado 35, subcódigo 17"},
      {110, "Kelunord_FI_AbreCupomMFD", {ArgKind::Text, ArgKind::Text, ArgKind::Text}, "legado 0 (conforme os parâmetros)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    const CommandInfo* info = FindCommand(c.number);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->function, c.function);
    EXPECT_EQ(info->args, c.args);
    std::string links;
    for (const LegacyLink& l : LegacyLinksOf(c.number)) links += LegacyLinkText(l) + ";";
    EXPECT_NE(links.find(c.legacy), std::string::npos) << links;
  }
  EXPECT_EQ(FindCommand(0), nullptr);
  EXPECT_EQ(FindCommand(236), nullptr);
}

TEST(HelpPages, WrittenPagesHaveTheFrameAndTheirTables) {
  for (const char* page : {"index.html", "utilizar.html", "protocolo.html", "comandos.html", "legado.html",
                           "log.html", "solucao.html", "configuracoes.html", "instalacao.html",
                           "impressora-virtual.html", "linha-de-comando.html", "http.html"}) {
    SCOPED_TRACE(page);
    const std::string html = ReadFile(kPages / page);
    EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(html.find("href=\"estilo.css\""), std::string::npos);
    EXPECT_EQ(html.find("<!--@"), std::string::npos);  // every marker filled
    // No link or picture outside the pages (addresses in examples are text).
    EXPECT_FALSE(std::regex_search(html, std::regex(R"((href|src)="[a-z]+:)")));
  }
  // Each title names the product once.
  const std::pair<const char*, const char*> titles[] = {
      {"index.html", "<title>Ajuda do Kelunord MONITOR</title>"},
      {"utilizar.html", "<title>Como utilizar o Kelunord MONITOR — Ajuda</title>"},
      {"log.html", "<title>O registro de atividades — Ajuda do Kelunord MONITOR</title>"},
      {"comando-089.html", "<title>Comando 89 — Ajuda do Kelunord MONITOR</title>"},
  };
  for (auto [page, title] : titles) EXPECT_NE(ReadFile(kPages / page).find(title), std::string::npos) << page;
  EXPECT_NE(ReadFile(kPages / "comandos.html").find("href=\"comando-089.html\""), std::string::npos);
  EXPECT_NE(ReadFile(kPages / "log.html").find("COD004"), std::string::npos);
  EXPECT_NE(ReadFile(kPages / "solucao.html").find("Impressora Desligada ou Desconectada"), std::string::npos);
}

}  // namespace
}  // namespace kelunord::help
