#pragma once
// The application's help: a .chm help file, addressed by topic and by index
// keyword, as HTML Help addresses it. The requests go to a viewer that tests
// can replace.
#include <QString>
#include <functional>

namespace kelunord::ui {

struct HelpRequest {
  enum class Kind { Topic, Keyword };
  Kind kind;
  QString file;  // the help file, resolved
  QString text;  // Topic: "<file>::/<topic>.htm"; Keyword: the keyword
};

class HelpSystem {
 public:
  using Viewer = std::function<void(const HelpRequest&)>;

  static HelpSystem& Application();

  // The help file as the program names it (".\ZAROVI32.chm").
  void SetHelpFile(const QString& file) { helpFile_ = file; }
  const QString& HelpFile() const { return helpFile_; }

  // A file name without a directory part lies beside the executable; one with
  // a directory part is taken against the current directory.
  QString ResolvedHelpFile() const;

  // "<help file>::/<topic>", with ".htm" added unless the topic ends in .htm or .html.
  QString TopicRequestText(const QString& topic) const;

  void ShowTopic(const QString& topic);
  void ShowKeyword(const QString& keyword);

  // Replaces the platform's viewer (tests); an empty function restores it.
  void SetViewer(Viewer viewer) { viewer_ = std::move(viewer); }

 private:
  void Hand(const HelpRequest& request);
  QString helpFile_;
  Viewer viewer_;
};

// Hands a request to the platform's help viewer.
void ShowInPlatformViewer(const HelpRequest& request);

}  // namespace kelunord::ui
