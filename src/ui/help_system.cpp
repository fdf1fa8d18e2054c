#include "ui/help_system.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <cstdio>

#include "operator/help_choice.h"
#include "platform/paths.h"
#include "ui/shell_seam.h"

namespace kelunord::ui {

HelpSystem& HelpSystem::Application() {
  static HelpSystem help;
  return help;
}

QString HelpSystem::ResolvedHelpFile() const {
  QString file = helpFile_;
  file.replace(QLatin1Char('\\'), QLatin1Char('/'));
  const QFileInfo info(file);
  const bool hasDirectory = file.contains(QLatin1Char('/'));
  const QDir base = hasDirectory ? QDir::current() : QDir(QCoreApplication::applicationDirPath());
  return QDir::toNativeSeparators(QDir::cleanPath(info.isAbsolute() ? file : base.filePath(file)));
}

QString HelpSystem::TopicRequestText(const QString& topic) const {
  return QString::fromStdString(op::HelpTopicRequest(ResolvedHelpFile().toStdString(), topic.toStdString()));
}

void HelpSystem::ShowTopic(const QString& topic) {
  Hand({HelpRequest::Kind::Topic, ResolvedHelpFile(), TopicRequestText(topic)});
}

void HelpSystem::ShowKeyword(const QString& keyword) {
  Hand({HelpRequest::Kind::Keyword, ResolvedHelpFile(), keyword});
}

void HelpSystem::Hand(const HelpRequest& request) {
  if (viewer_) viewer_(request);
  else ShowInPlatformViewer(request);
}

void ShowInPlatformViewer(const HelpRequest& request) {
  if (!QFileInfo::exists(request.file)) {
    // No maker's help file: our pages in the browser, or where we looked. The
    // topic request decides; the keyword request would open a second page.
    if (request.kind != HelpRequest::Kind::Topic) return;
    QString topic = request.text.mid(request.text.lastIndexOf(QLatin1String("::/")) + 3);
    if (const qsizetype dot = topic.lastIndexOf(QLatin1Char('.')); dot >= 0) topic.truncate(dot);
    const op::HelpChoice choice = op::ChooseHelp(request.file.toStdString(), topic.toStdString(),
                                                 op::HelpPageDirs(platform::ExecutableDir()));
    if (choice.kind == op::HelpChoice::Kind::NotFound)
      shell::ShowMessage(nullptr, op::HelpNotFoundMessage(choice));
    else
      shell::OpenDocument(QUrl::fromLocalFile(QString::fromStdString(choice.path.string())).toString());
    return;
  }
#ifdef Q_OS_WIN
  // The HTML Help viewer takes the topic request as it is; it has no
  // command-line form for the index, so the topic page is what the operator sees.
  if (request.kind == HelpRequest::Kind::Topic) QProcess::startDetached(QStringLiteral("hh.exe"), {request.text});
#else
  const QString page = request.text.mid(request.text.lastIndexOf(QLatin1String("::/")) + 3);
  // One viewer window per help action: the topic request opens it at the
  // page, and the operator finds the index there (a keyword request would
  // start a second viewer).
  if (const QString kchm = QStandardPaths::findExecutable(QStringLiteral("kchmviewer")); !kchm.isEmpty()) {
    if (request.kind == HelpRequest::Kind::Topic)
      QProcess::startDetached(kchm, {QStringLiteral("-showPage"), page, request.file});
    return;
  }
  if (const QString xchm = QStandardPaths::findExecutable(QStringLiteral("xchm")); !xchm.isEmpty()) {
    if (request.kind == HelpRequest::Kind::Topic)
      QProcess::startDetached(xchm, {QStringLiteral("file:") + request.file + QStringLiteral("#xchm:/") + page});
    return;
  }
  if (request.kind == HelpRequest::Kind::Topic) QDesktopServices::openUrl(QUrl::fromLocalFile(request.file));
#endif
}

}  // namespace kelunord::ui
