// kelunord-helpgen SOURCE_DIR OUT_DIR: the help pages. The written pages of
// SOURCE_DIR (HTML fragments that start with their <h1>) get the common frame,
// and their markers the tables the program itself holds; one page per command
// number comes from the command table.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "bridge/activity_log.h"
#include "bridge/legacy_tables.h"
#include "help/command_catalog.h"
#include "help/help_pages.h"
#include "operator/result_messages.h"

namespace fs = std::filesystem;
using namespace kelunord;

namespace {

// Works in a single pass over the input, so the ampersands it produces are not escaped again. Text
// that is already escaped does change: "&amp;" comes out as "&amp;amp;", so each piece must pass
// through here just once. Bytes of multi-byte characters match no case and are copied as they are.
std::string Escape(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// A page's title names the product once: a heading that names it already
// gets the help's name without it, or nothing when it is the help's name.
std::string PageTitle(const std::string& heading) {
  constexpr std::string_view kProduct = "Kelunord MONITOR", kHelp = "Ajuda";
  // "Protocolo" becomes "Protocolo — Ajuda do Kelunord MONITOR".
  if (heading.find(kProduct) == std::string::npos) return heading + " — Ajuda do Kelunord MONITOR";
  // rfind with position 0 is a prefix test. "Ajuda do Kelunord MONITOR" stays whole, while a
  // heading that names the product but starts otherwise gets only " — Ajuda".
  if (heading.rfind(kHelp, 0) == 0) return heading;
  return heading + " — Ajuda";
}

// Wraps a body in the navigation and page skeleton shared by written and generated pages. The
// title is escaped here, but the body goes in as finished HTML, so whoever builds it must escape
// its plain text first.
std::string Frame(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html>\n<html lang=\"pt-BR\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
         Escape(PageTitle(title)) +
         "</title>\n<link rel=\"stylesheet\" href=\"estilo.css\">\n</head>\n<body>\n"
         "<nav><a href=\"index.html\">Sumário</a> · <a href=\"utilizar.html\">Como utilizar</a> · "
         "<a href=\"protocolo.html\">Protocolo</a> · <a href=\"comandos.html\">Comandos</a> · "
         "<a href=\"solucao.html\">Solução de problemas</a></nav>\n<main>\n" +
         body + "\n</main>\n</body>\n</html>\n";
}

std::string CommandLink(int32_t number) {
  const help::CommandInfo* c = help::FindCommand(number);
  // A number without a command has no generated page, so it stays plain text instead of becoming a
  // dead link.
  if (!c) return std::to_string(number);
  return "<a href=\"" + help::CommandPageName(number) + "\">" + std::to_string(number) + "</a>";
}

// The long explanation beside the short name from KindName; a new ArgKind needs a text in both.
std::string ArgumentCell(const help::ArgKind kind) {
  switch (kind) {
    case help::ArgKind::Text:
      return "texto: passado como está (Windows-1252); vazio chega à função como ponteiro nulo";
    case help::ArgKind::Integer:
      return "inteiro de 32 bits: decimal com sinal, ou hexadecimal com $, x ou 0x; espaços só à esquerda; vazio ou "
             "outro texto descarta o pedido sem resposta (COD003)";
    case help::ArgKind::Scratch:
      return "inteiro de resultado: a função o preenche; o parâmetro enviado é ignorado";
  }
  return "";
}

// Collects the page in the order a reader needs it: the function called, a sample request, the
// parameters, the legacy numbers and the reply. Frame then adds the shared surroundings.
std::string CommandPage(const help::CommandInfo& c) {
  std::ostringstream b;
  b << "<h1>Comando " << c.number << ": " << Escape(c.function) << "</h1>\n";
  b << "<p>Um pedido com o número " << c.number << " chama a função <code>" << Escape(c.function)
    << "</code> da biblioteca do driver, uma vez.</p>\n";
  // Each field is closed by a bar, the last one too: a command numbered 45 with two arguments
  // gives "45|P1|P2|", and one without arguments just "45|".
  std::string example = std::to_string(c.number) + "|";
  for (size_t i = 0; i < c.args.size(); ++i) example += "P" + std::to_string(i + 1) + "|";
  b << "<p>Pedido em <code>Zarovi32.cmd</code>: <code>" << example << "</code></p>\n";
  if (c.args.empty()) {
    b << "<p>Sem parâmetros: os que vierem são ignorados.</p>\n";
  } else {
    b << "<h2>Parâmetros, na ordem</h2>\n<table>\n<tr><th>parâmetro</th><th>tipo</th><th>como é lido</th></tr>\n";
    // The addition binds tighter than <<, so args[0] is printed as P1.
    for (size_t i = 0; i < c.args.size(); ++i)
      b << "<tr><td>P" << i + 1 << "</td><td>" << help::KindName(c.args[i]) << "</td><td>"
        << ArgumentCell(c.args[i]) << "</td></tr>\n";
    b << "</table>\n<p>Parâmetros além de P" << c.args.size() << " são ignorados.</p>\n";
  }
  // Fetched once, because the result decides between the sentence for no links and the list.
  const auto links = help::LegacyLinksOf(c.number);
  b << "<h2>Numeração antiga</h2>\n";
  if (links.empty()) {
    b << "<p>Nenhum pedido em <code>Rerivu.cmd</code> leva a este comando.</p>\n";
  } else {
    b << "<ul>\n";
    for (const auto& l : links) b << "<li>" << Escape(help::LegacyLinkText(l)) << "</li>\n";
    b << "</ul>\n<p>Veja <a href=\"legado.html\">a numeração antiga</a>.</p>\n";
  }
  b << "<h2>Resposta</h2>\n<p><code>Status.txt</code> traz os valores de estado da impressora quando a função "
       "devolve 1, ou <code>0,0,0</code> quando falha; os valores que a função devolve ficam em "
       "<code>Retorno.txt</code>. Veja <a href=\"protocolo.html\">o protocolo</a>.</p>\n";
  b << "<p><a href=\"comandos.html\">Todos os comandos</a></p>";
  return Frame("Comando " + std::to_string(c.number), b.str());
}

// Walks the numbers instead of the command list, so that gaps show up as rows of their own.
std::string CommandsTable() {
  std::ostringstream b;
  b << "<table>\n<tr><th>número</th><th>função</th><th>parâmetros</th><th>numeração antiga</th></tr>\n";
  for (int32_t n = 0; n <= help::HighestCommand(); ++n) {
    const help::CommandInfo* c = help::FindCommand(n);
    if (!c) {
      // The colspan of 3 fills the remaining columns of the four-column table.
      b << "<tr class=\"livre\"><td>" << n << "</td><td colspan=\"3\">não atribuído</td></tr>\n";
      continue;
    }
    std::string legacy;
    // Several links share one cell, parted by "; ". The joined text is escaped as a whole when the
    // row is written.
    for (const auto& l : help::LegacyLinksOf(n)) legacy += (legacy.empty() ? "" : "; ") + help::LegacyLinkText(l);
    b << "<tr><td>" << CommandLink(n) << "</td><td><code>" << Escape(c->function) << "</code></td><td>"
      << Escape(help::ArgumentSummary(*c)) << "</td><td>" << Escape(legacy) << "</td></tr>\n";
  }
  b << "</table>";
  return b.str();
}

// "L4", "\"I\"", "L1 sem o primeiro caractere", "L5/L6/L7".
std::string OperandText(const bridge::legacy::Operand& o) {
  using bridge::legacy::Operand;
  // Prepared before the switch because three of the four kinds build on it; Text ignores it.
  const std::string field = "L" + std::to_string(o.field);
  switch (o.kind) {
    case Operand::Text: return "\"" + std::string(o.text) + "\"";
    case Operand::Field: return field;
    case Operand::Tail: return field + " sem o primeiro caractere";
    // A date spans three consecutive fields and o.field names the first: 5 gives "L5/L6/L7".
    case Operand::Date:
      return field + "/L" + std::to_string(o.field + 1) + "/L" + std::to_string(o.field + 2);
  }
  return "";
}

// The parameter rewrites of a legacy row: "P4 = (L4 com 4 caracteres ? \"I\" : \"F\"); P5 = L4".
std::string RewritesText(std::span<const bridge::legacy::ParamRewrite> rewrites) {
  using bridge::legacy::FieldTest;
  std::string out;
  for (const auto& r : rewrites) {
    if (!out.empty()) out += "; ";
    out += "P" + std::to_string(r.param) + " = ";
    const std::string field = "L" + std::to_string(r.test.field);
    switch (r.test.kind) {
      // An unconditional rewrite reads only whenTrue; otherwise plays no part.
      case FieldTest::Always: out += OperandText(r.whenTrue); break;
      case FieldTest::LengthIs:
        out += "(" + field + " com " + std::to_string(r.test.length) + " caracteres ? " + OperandText(r.whenTrue) +
               " : " + OperandText(r.otherwise) + ")";
        break;
      // Compares the content of the field, not its length: field 2 tested against "1" reads as P3
      // = (L2 = "1" ? L4 : "F") when the two operands are field 4 and the text F.
      case FieldTest::Equals:
        out += "(" + field + " = \"" + std::string(r.test.text) + "\" ? " + OperandText(r.whenTrue) + " : " +
               OperandText(r.otherwise) + ")";
        break;
    }
  }
  return out;
}

std::string LegacyTable() {
  std::ostringstream b;
  b << "<p>L1, L2... são os parâmetros como o pedido antigo os trouxe; os parâmetros não citados passam "
       "como vieram.</p>\n";
  b << "<table>\n<tr><th>número antigo</th><th>comando atual</th><th>parâmetros reescritos</th></tr>\n";
  // Runs over each number up to the highest, so numbers that lead nowhere get a row that says so.
  for (int32_t n = 0; n <= bridge::legacy::kHighestLegacyNumber; ++n) {
    const auto targets = help::TargetsOfLegacy(n);
    std::string cell;
    // An empty list means that the legacy number has no counterpart; the loop below then adds
    // nothing to this text.
    if (targets.empty()) cell = "nenhum: a resposta de comando não atribuído";
    for (size_t i = 0; i < targets.size(); ++i) {
      cell += (i ? ", " : "") + CommandLink(targets[i].command);
      // Targets with subCode -1 are reached without a sub-code and get no suffix.
      if (targets[i].subCode >= 0) cell += " (subcódigo " + std::to_string(targets[i].subCode) + ")";
    }
    // Escaped before the sub-code lines are joined on, because their <br> has to remain a tag.
    std::string rewrites = Escape(RewritesText(bridge::legacy::LegacyRowOf(n).rewrites));
    // Sub-code rewrites belong to legacy number 62 alone. The condition on n drops them for the
    // other rows, and sub-codes without rewrites add no line.
    for (const auto& sub : bridge::legacy::AllSubCodes62())
      if (n == 62 && !sub.rewrites.empty())
        rewrites += (rewrites.empty() ? "" : "<br>") + std::string("subcódigo ") + std::to_string(sub.subCode) +
                    ": " + Escape(RewritesText(sub.rewrites));
    b << "<tr><td>" << n << "</td><td>" << cell << "</td><td>" << rewrites << "</td></tr>\n";
  }
  b << "</table>";
  return b.str();
}

// What the operator can do about each result code.
std::string AdviceFor(int32_t code) {
  // Codes without a case of their own fall to the general advice at the end, so a new result
  // message still gets a filled cell.
  switch (code) {
    case 0: return "Verifique o cabo e a porta serial escolhida nas Configurações; a impressora está ligada?";
    case -1: return "A impressora recusou o comando no estado em que está (documento aberto, dia já fechado...). "
                    "Veja a bobina e o manual da impressora.";
    case -2: return "Um parâmetro do pedido está fora do formato: confira a página do comando.";
    case -3: return "Programe a alíquota (comando 63) ou use uma já programada.";
    case -4: return "O arquivo zarovi32.ini falta no diretório de sistema: reinstale o driver ou abra as "
                    "Configurações e confirme.";
    case -5: return "A porta não abre: escolha a porta certa nas Configurações; no Linux, o usuário precisa "
                    "pertencer ao grupo dialout.";
    case -6: return "Ligue a impressora e confira o cabo.";
    case -8: return "O monitor ou o driver não consegue gravar no diretório monitorado: confira as permissões "
                    "e o espaço em disco.";
    default: return "Veja o manual do equipamento ou do TEF.";
  }
}

std::string ResultCodeTable() {
  std::ostringstream b;
  b << "<table>\n<tr><th>código</th><th>mensagem</th><th>o que fazer</th></tr>\n";
  // The id gives each row an anchor for links from other pages: code -5 becomes "codigo-5". Rows
  // follow the order of ResultMessages.
  for (const op::ResultMessage& m : op::ResultMessages())
    b << "<tr id=\"codigo" << m.code << "\"><td>" << m.code << "</td><td>" << Escape(m.text) << "</td><td>"
      << Escape(AdviceFor(m.code)) << "</td></tr>\n";
  b << "</table>";
  return b.str();
}

std::string LogTable() {
  namespace t = bridge::logtext;
  const std::pair<const char*, const char*> rows[] = {
      {t::kAbrindo, "o caminho do arquivo de comando que o monitor vai ler"},
      {t::kDataHora, "data e hora de modificação do arquivo de comando"},
      {t::kConteudo, "o pedido, como o cliente o escreveu, entre aspas"},
      {t::kDeletadoSim, "o arquivo de comando foi apagado depois de lido"},
      {t::kDeletadoNao, "o arquivo não pôde ser apagado (somente leitura, ou de outro usuário): o pedido não "
                        "é executado e volta a ser lido a cada ciclo"},
      {t::kSeparador, "fim de um pedido"},
      {t::kCod001, "o arquivo de comando não pôde ser lido (ainda aberto para escrita pelo cliente, sem "
                   "permissão): fica para o próximo ciclo"},
      {t::kCod002, "um pedido antigo (Rerivu.cmd) falhou: número ou subcódigo que não é inteiro, "
                   "programação de formas sem formas"},
      {t::kCod003, "um pedido atual (Zarovi32.cmd) falhou: o número ou um parâmetro inteiro não é um inteiro; "
                   "nenhuma função foi chamada e não há Status.txt"},
      {t::kCod004, "a resposta antiga retorno.txt não pôde ser gravada"},
      {t::kCod005, "não há espaço para a resposta Status.txt: o pedido fica, sem ser executado, para o próximo "
                   "ciclo"},
      {t::kDiscoCheio, "após COD005: o disco da pasta de comandos está cheio; libere espaço e o pedido é "
                       "atendido num ciclo seguinte. Na linha \"retorno.txt - disco cheio\", após COD004: a "
                       "resposta antiga não coube no disco"},
  };
  std::ostringstream b;
  b << "<table>\n<tr><th>linha</th><th>significado</th></tr>\n";
  for (const auto& [line, meaning] : rows)
    b << "<tr><td><code>" << Escape(line) << "</code></td><td>" << Escape(meaning) << "</td></tr>\n";
  b << "</table>";
  return b.str();
}

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string, not
// an error, so the callers notice it: Example rejects empty text, and TitleOf finds no heading.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Truncation lets a new run replace the pages of an earlier one, and binary mode keeps the line
// ends as built on Windows too. A file that cannot be opened leaves the stream failed and ends in
// the exception.
void Write(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

// Global because the marker functions in Expand take no arguments. main sets it before the first
// page is expanded.
fs::path gSource;  // SOURCE_DIR

// The examples of docs/help/exemplos, each in full, and the output that the
// runnable ones print (tests/http/examples_test.sh runs them against it).
std::string Example(const std::string& name) {
  // An empty example counts as missing, since Slurp gives the same result for both; the run then
  // stops instead of publishing an empty box.
  const std::string text = Slurp(gSource / "exemplos" / name);
  if (text.empty()) throw std::runtime_error("no example " + name);
  return Escape(text);
}

std::string ExamplesSection() {
  // The titles contain markup and go out unescaped, while the file contents are escaped by
  // Example.
  const std::pair<const char*, const char*> examples[] = {
      {"curl.sh", "curl"},
      {"python.py", "Python (só a biblioteca padrão)"},
      {"javascript.js", "JavaScript numa página do ponto de venda (<code>fetch</code>)"},
      {"csharp.cs", "C# (<code>HttpClient</code>)"},
      {"delphi.pas", "Delphi (<code>TNetHTTPClient</code>)"},
  };
  std::ostringstream b;
  b << "<h2>Exemplos</h2>\n<p>Cada exemplo faz um pedido (leitura X) e abre o cupom com uma "
       "<code>Idempotency-Key</code>, repetindo-o como depois de um tempo esgotado: a repetição recebe a "
       "resposta gravada, e o cupom não é aberto duas vezes. Todos mostram o mesmo:</p>\n<pre>"
    << Example("saida.txt") << "</pre>\n";
  for (const auto& [file, title] : examples)
    b << "<h3>" << title << "</h3>\n<pre>" << Example(file) << "</pre>\n";
  b << "<p>Os exemplos de curl, Python e JavaScript (no Node) rodam nos testes contra o programa real, "
       "que deve responder exatamente isso (menos o tempo em <code>ms</code>).</p>";
  return b.str();
}

std::string Expand(std::string page) {
  // Pairs each marker with the function that builds its replacement. A function runs only when its
  // marker is found, so the example files are read only for a page that asks for them.
  const std::pair<const char*, std::string (*)()> markers[] = {
      {"<!--@comandos-->", CommandsTable},
      {"<!--@legado-->", LegacyTable},
      {"<!--@codigos-->", ResultCodeTable},
      {"<!--@log-->", LogTable},
      {"<!--@exemplos-->", ExamplesSection},
  };
  // Replaces each occurrence and rebuilds the text every time. The search resumes at the start of
  // the inserted text, not behind it, so a generated table must not contain its own marker.
  for (const auto& [marker, make] : markers)
    for (size_t at = page.find(marker); at != std::string::npos; at = page.find(marker, at))
      page.replace(at, std::string_view(marker).size(), make());
  return page;
}

std::string TitleOf(const std::string& fragment, const fs::path& file) {
  const size_t open = fragment.find("<h1>"), close = fragment.find("</h1>");
  // Only the bare tag "<h1>" is matched, so a heading with attributes ends here too; the message
  // names the file to correct.
  if (open == std::string::npos || close == std::string::npos) throw std::runtime_error(file.string() + ": no <h1>");
  // The 4 is the length of "<h1>".
  std::string title = fragment.substr(open + 4, close - open - 4);
  // Cuts one tag per pass, since a title cannot hold markup: "Comando <code>45</code>" becomes
  // "Comando 45".
  for (size_t lt; (lt = title.find('<')) != std::string::npos;) title.erase(lt, title.find('>', lt) - lt + 1);
  return title;
}

}  // namespace

// Written pages come first and generated command pages second, so a source page with the name of a
// command page is replaced. Exit status 2 means wrong usage, 1 a failure partway, with the pages
// already written left in place.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: kelunord-helpgen SOURCE_DIR OUT_DIR\n";
    return 2;
  }
  try {
    const fs::path source = argv[1], out = argv[2];
    gSource = source;
    fs::create_directories(out);
    // Does not descend into subdirectories, so the files under exemplos reach the output only
    // through their marker.
    for (const auto& entry : fs::directory_iterator(source)) {
      const fs::path& p = entry.path();
      // The style sheet, and the API description beside the page that tells of it.
      if (p.extension() == ".css" || p.extension() == ".json") fs::copy_file(p, out / p.filename(), fs::copy_options::overwrite_existing);
      if (p.extension() != ".html") continue;
      const std::string fragment = Slurp(p);
      // The title comes from the fragment as written, before any marker is expanded.
      Write(out / p.filename(), Frame(TitleOf(fragment, p), Expand(fragment)));
    }
    for (const help::CommandInfo& c : help::Commands()) Write(out / help::CommandPageName(c.number), CommandPage(c));
  } catch (const std::exception& e) {
    // Failures from file access, missing headings and missing examples all arrive here as
    // exceptions, so one broken page stops the run.
    std::cerr << "kelunord-helpgen: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
