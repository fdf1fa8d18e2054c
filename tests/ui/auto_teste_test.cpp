// The printer test dialog: the run and its two restore orders, the result-code
// messages, the three panels, restarting and closing.
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "ui/UnitInformacoes.h"
#include "ui_world.h"

using namespace kelunord;
using driver::DriverFnId;
using kelunord::testing::Strings;
using kelunord::testing::UiWorld;
using Panel = ui::TFormAutoTeste::Panel;

namespace {

// A missing or renamed widget ends the test program with its name, so callers need no null check.
template <class T = QWidget>
T* Child(QWidget* w, const char* name) {
  T* c = w->findChild<T*>(QString::fromLatin1(name));
  if (!c) qFatal("no child %s", name);
  return c;
}

// Seven labels are filled by six queries, because the date and time query supplies both LbData and
// LbHora. Values returns the texts in this order, which the expected lists follow.
const char* const kValueLabels[] = {"LBNumeroSerie", "LbFirmware", "LBCaixa", "LbData", "LbHora", "LBLoja", "lbVersaoDLL"};

QStringList Values(QWidget* d) {
  QStringList v;
  for (const char* name : kValueLabels) v << Child<QLabel>(d, name)->text();
  return v;
}

// The order matters: it is compared with the journal, and the later-failure test takes the first
// five entries.
const std::vector<std::string> kQueries = Strings(
    {"Kelunord_FI_NumeroSerie", "Kelunord_FI_VersaoFirmware", "Kelunord_FI_NumeroCaixa",
     "Kelunord_FI_DataHoraImpressora", "Kelunord_FI_NumeroLoja", "Kelunord_FI_VersaoDll"});

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::vector<std::string> kOpening = Strings({"INI retorno=0", "Kelunord_FI_ReloadINIFile", "Kelunord_FI_AbrePortaSerial"});
// After a good run the port is closed before the key goes back to 1. After a failure the key is
// written first and the port closed next. Both orders end with a reload, so the driver reads the
// restored key.
const std::vector<std::string> kSuccessEnd = Strings({"Kelunord_FI_FechaPortaSerial", "INI retorno=1", "Kelunord_FI_ReloadINIFile"});
const std::vector<std::string> kFailureEnd = Strings({"INI retorno=1", "Kelunord_FI_FechaPortaSerial", "Kelunord_FI_ReloadINIFile"});

}  // namespace

// Each test function, and each data row, gets a new UiWorld from init, so the journal, message
// boxes and driver results start fresh.
class AutoTesteTest : public QObject {
  Q_OBJECT
  std::unique_ptr<UiWorld> w_;

  ui::TFormAutoTeste& Dialog() { return w_->Forms().FormAutoTeste(); }

  // Shows the dialog (which runs the test) and hands it to `act` afterwards;
  // `act` closes it unless it says otherwise.
  void Show(const std::function<void(ui::TFormAutoTeste&)>& act) {
    // The callback must be registered before exec(), which does not return until the dialog is
    // closed.
    auto ran = w_->WhenModal([&](QWidget*) {
      act(Dialog());
      // Closes what `act` left open, since exec() would otherwise keep waiting.
      if (Dialog().isVisible()) Dialog().close();
    });
    Dialog().exec();
    // Without this check a callback that was not run would let its checks be skipped unnoticed.
    QVERIFY(*ran);
  }

 private slots:
  void init() {
    w_ = std::make_unique<UiWorld>();
    w_->driver.outputs[DriverFnId::Kelunord_FI_NumeroSerie] = {"KL0123456789ABCDEF01"};
    w_->driver.outputs[DriverFnId::Kelunord_FI_VersaoFirmware] = {"0110"};
    w_->driver.outputs[DriverFnId::Kelunord_FI_NumeroCaixa] = {"0003"};
    // One query, two text buffers: the first string goes into the date, the second into the time.
    w_->driver.outputs[DriverFnId::Kelunord_FI_DataHoraImpressora] = {"141226", "093015"};
    w_->driver.outputs[DriverFnId::Kelunord_FI_NumeroLoja] = {"0007"};
    // The explicit length of 9 keeps the zero and the four characters after it, so the label must
    // stop at "2.15" although the buffer holds more.
    w_->driver.outputs[DriverFnId::Kelunord_FI_VersaoDll] = {std::string("2.15\0lixo", 9)};
  }
  void cleanup() { w_.reset(); }

  void successfulRun();
  void resultCodeMessages_data();
  void resultCodeMessages();
  void failureAtALaterStepKeepsEarlierValues();
  void driverIniFailures_data();
  void driverIniFailures();
  void restartAndClose();
};

void AutoTesteTest::successfulRun() {
  QCOMPARE(Dialog().FrontPanel(), Panel::Informacoes);  // as created
  std::vector<Panel> panelAtFirstCall;
  // The hook already installed is kept as inner and still called. A journal with one entry holds
  // only "INI retorno=0", so the panel is noted at the reload, the first driver call of the run.
  w_->driver.onCall = [&, inner = w_->driver.onCall](DriverFnId id) {
    if (w_->journal.size() == 1) panelAtFirstCall.push_back(Dialog().FrontPanel());
    inner(id);
  };
  Panel after{};
  QStringList values;
  Show([&](ui::TFormAutoTeste& d) {
    after = d.FrontPanel();
    values = Values(&d);
  });
  QCOMPARE(panelAtFirstCall, std::vector<Panel>{Panel::Aguarde});  // the waiting panel comes first
  QCOMPARE(after, Panel::Informacoes);
  // Each value as the driver wrote it, up to its terminating zero.
  QCOMPARE(values, QStringList({"KL0123456789ABCDEF01", "0110", "0003", "141226", "093015", "0007", "2.15"}));
  // A good run leaves twelve entries: three to open, six queries and three to finish.
  QCOMPARE(w_->journal, Concat(Concat(kOpening, kQueries), kSuccessEnd));
  QVERIFY(w_->boxes.empty());
  QCOMPARE(Dialog().FrontPanel(), Panel::Aguarde);  // closed: waiting panel for the next showing
  // The date and time queries get two buffers; all of them start empty.
  for (const auto& c : w_->driver.calls)
    for (const std::string& a : c.args) QCOMPARE(a, std::string("\"\""));
}

// Every row of the message table, and codes that have no message.
void AutoTesteTest::resultCodeMessages_data() {
  QTest::addColumn<int>("code");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<int>("icon");
  QTest::addColumn<QString>("text");
  const int error = int(ui::BoxIcon::Error), info = int(ui::BoxIcon::Information);
  struct Row {
    int code;
    const char* caption;
    int icon;
    const char* text;
  };
  // An empty text marks a code without a message. Such codes are taken from the gap between -8 and
  // -18, from just past -23, from the positive side and from the lowest int, which is written as a
  // subtraction because 2147483648 does not fit an int.
  const Row rows[] = {
      {0, "Erro", error, "Erro de Comunicação !"},
      {-1, "Erro", error, "Erro de Execução na Função. Verifique!"},
      {-2, "Erro", error, "Parâmetro Inválido !"},
      {-3, "Atenção", info, "Alíquota não programada !"},
      {-4, "Atenção", info, "Arquivo ZaroVI32.INI não encontrado. Verifique!"},
      {-5, "Erro", error, "Erro ao Abrir a Porta de Comunicação"},
      {-6, "Atenção", info, "Impressora Desligada ou Desconectada"},
      {-7, "Atenção", info, "Banco Não Cadastrado no Arquivo ZaroVI32.ini"},
      {-8, "Erro", error, "Erro ao Criar ou Gravar no Arquivo Retorno.txt ou Status.txt"},
      {-18, "Atenção", info, "Não foi possível abrir arquivo INTPOS.001 !"},
      {-19, "Atenção", info, "Parâmetro diferentes !"},
      {-20, "Atenção", info, "Transação cancelada pelo Operador !"},
      {-21, "Atenção", info, "A Transação não foi aprovada !"},
      {-22, "Atenção", info, "Não foi possível terminal a Impressão !"},
      {-23, "Atenção", info, "Não foi possível terminal a Operação !"},
      {-9, "", 0, ""},
      {-12, "", 0, ""},
      {-17, "", 0, ""},
      {-24, "", 0, ""},
      {2, "", 0, ""},
      {-2147483647 - 1, "", 0, ""},
  };
  for (const Row& r : rows)
    QTest::addRow("%d", r.code) << r.code << QString::fromUtf8(r.caption) << r.icon << QString::fromUtf8(r.text);
}

void AutoTesteTest::resultCodeMessages() {
  QFETCH(int, code);
  QFETCH(QString, caption);
  QFETCH(int, icon);
  QFETCH(QString, text);
  // Opening the port is the last opening step, so the journal goes straight from there to the
  // failure end with no query between. Code 2 fails too, although it is positive.
  w_->driver.results[DriverFnId::Kelunord_FI_AbrePortaSerial] = code;
  Panel after{};
  Show([&](ui::TFormAutoTeste& d) { after = d.FrontPanel(); });
  QCOMPARE(after, Panel::Erro);
  QCOMPARE(w_->journal, Concat(kOpening, kFailureEnd));
  // A code without a message still shows the error panel, but opens no box.
  if (text.isEmpty()) {
    QVERIFY(w_->boxes.empty());
    return;
  }
  QCOMPARE(w_->boxes.size(), size_t(1));
  QCOMPARE(w_->boxes[0].title, caption);
  QCOMPARE(int(w_->boxes[0].icon), icon);
  QCOMPARE(w_->boxes[0].text, text);
  QCOMPARE(w_->boxes[0].buttons, ui::BoxButtons::Ok);
}

// The second run stops at the shop number. The new serial number "NOVO" is shown, while the shop
// stays "0007" and the version "2.15" from the first run.
void AutoTesteTest::failureAtALaterStepKeepsEarlierValues() {
  Show([](ui::TFormAutoTeste&) {});  // a first run fills every label
  w_->journal.clear();
  w_->driver.outputs[DriverFnId::Kelunord_FI_NumeroSerie] = {"NOVO"};
  w_->driver.outputs[DriverFnId::Kelunord_FI_NumeroLoja] = {"9999"};
  // The recording driver writes "9999" into the buffer even though the call returns -6, so this
  // also proves that a failed query's output is not shown.
  w_->driver.results[DriverFnId::Kelunord_FI_NumeroLoja] = -6;
  QStringList values;
  Show([&](ui::TFormAutoTeste& d) { values = Values(&d); });
  QCOMPARE(values, QStringList({"NOVO", "0110", "0003", "141226", "093015", "0007", "2.15"}));
  // The failing query is itself the fifth entry; the sixth, the library version, is not reached.
  QCOMPARE(w_->journal, Concat(Concat(kOpening, std::vector<std::string>(kQueries.begin(), kQueries.begin() + 5)),
                               kFailureEnd));
  QCOMPARE(w_->boxes.size(), size_t(1));
  QCOMPARE(w_->boxes[0].text, QStringLiteral("Impressora Desligada ou Desconectada"));
}

void AutoTesteTest::driverIniFailures_data() {
  QTest::addColumn<QString>("refused");
  QTest::addColumn<int>("panel");
  QTest::addColumn<std::vector<std::string>>("expected");
  QTest::addColumn<QString>("message");
  // The refused write leaves no journal entry and the port is not opened, yet the failure path
  // still writes 1, closes and reloads.
  QTest::newRow("key to 0 refused: failure path, no message")
      << "retorno=0" << int(Panel::Erro) << kFailureEnd << QString();
  // All queries succeed and the port is closed, then writing 1 is refused. The failure path begins
  // with that same write and is refused again, so there is no second close and no reload, and the
  // waiting panel stays in front.
  QTest::newRow("key back to 1 refused at the end: the failure path stops at it")
      << "retorno=1" << int(Panel::Aguarde)
      << Concat(Concat(kOpening, kQueries), Strings({"Kelunord_FI_FechaPortaSerial"}))
      << "Acesso negado ao gravar retorno";
  // Refusing 0 leads to the failure path, whose first step is refused as well, so the journal
  // stays empty.
  QTest::newRow("both refused") << "retorno" << int(Panel::Aguarde) << Strings({})
                                << "Acesso negado ao gravar retorno";
}

void AutoTesteTest::driverIniFailures() {
  QFETCH(QString, refused);
  QFETCH(int, panel);
  QFETCH(std::vector<std::string>, expected);
  QFETCH(QString, message);
  w_->refusedIni = {refused.toStdString()};
  Panel after{};
  Show([&](ui::TFormAutoTeste& d) { after = d.FrontPanel(); });
  // The data column holds the panel as an int, so the result is converted for the comparison.
  QCOMPARE(int(after), panel);
  QCOMPARE(w_->journal, expected);
  if (message.isEmpty()) {
    QVERIFY(w_->boxes.empty());
  } else {
    QCOMPARE(w_->boxes.size(), size_t(1));
    QCOMPARE(w_->boxes[0].text, message);
  }
}

void AutoTesteTest::restartAndClose() {
  w_->driver.results[DriverFnId::Kelunord_FI_AbrePortaSerial] = -5;
  std::vector<Panel> seen;
  bool stillOpenAfterEsc = false;
  Show([&](ui::TFormAutoTeste& d) {
    seen.push_back(d.FrontPanel());
    QTest::keyClick(&d, Qt::Key_Escape);  // no cancel button: Esc does nothing
    stillOpenAfterEsc = d.isVisible();
    // With the forced result gone the default of 1 applies and the restart can succeed; the
    // emptied journal then holds the second run alone.
    w_->driver.results.clear();
    w_->journal.clear();
    Child<QPushButton>(&d, "Button1")->click();  // "Reiniciar Teste"
    // click() returns after the button's handler has run, so this is the panel at the end of the
    // restarted test.
    seen.push_back(d.FrontPanel());
    Child<QPushButton>(&d, "BtnOK")->click();
  });
  QVERIFY(stillOpenAfterEsc);
  QCOMPARE(seen, std::vector<Panel>({Panel::Erro, Panel::Informacoes}));
  QCOMPARE(w_->journal, Concat(Concat(kOpening, kQueries), kSuccessEnd));  // the whole run again

  // Every way of closing leaves the waiting panel for the next showing, which runs the test again.
  for (const char* how : {"Button2", "BtnOK", "close"}) {
    w_->journal.clear();
    // Button2 is tried after a failed run, since 0 is an error code; the other two ways of closing
    // follow a successful one.
    w_->driver.results[DriverFnId::Kelunord_FI_AbrePortaSerial] = std::string(how) == "Button2" ? 0 : 1;
    Show([&](ui::TFormAutoTeste& d) {
      if (std::string(how) == "close") d.close();
      else Child<QPushButton>(&d, how)->click();
      QVERIFY2(!d.isVisible(), how);
    });
    QVERIFY2(Dialog().FrontPanel() == Panel::Aguarde, how);
    // The third entry is the port opening, after the key and the reload, which shows that the run
    // started again. The size is checked first so that the index is valid.
    QVERIFY2(w_->journal.size() >= 3 && w_->journal[2] == "Kelunord_FI_AbrePortaSerial", how);
  }
}

// The class with Q_OBJECT is defined in a source file, so its generated moc code has to be
// included here, after the class.
QTEST_MAIN(AutoTesteTest)
#include "auto_teste_test.moc"
