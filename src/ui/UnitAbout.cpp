/*
 * Fills the about box from fixed texts and opens a link through the shell when one of its two link
 * labels is clicked. The generated form owns the layout, so setupUi has to run before any widget
 * is touched.
 */
#include "ui/UnitAbout.h"

#include "ui/UnitPrincipal.h"
#include "ui/form_helpers.h"
#include "ui/shell_seam.h"
#include "ui_UnitAbout.h"

namespace kelunord::ui {

TFromAbout::TFromAbout(QWidget* parent) : TDialogForm(false, parent), ui_(std::make_unique<Ui::TFromAbout>()) {
  ui_->setupUi(this);
  FixSize();
  QPalette banner = ui_->Panel2->palette();
  banner.setColor(QPalette::Window, QColor(27, 68, 120));
  ui_->Panel2->setPalette(banner);
  ui_->lblSite->setText(QString::fromUtf8(kSiteKelunord));
  ui_->lblEmail->setText(QString::fromUtf8(kEmailKelunord));
  QLabel* const contact[] = {ui_->Label2, ui_->Label3, ui_->Label4};
  // The label array sets the count, so kAboutContact needs at least three entries, in the order of
  // these labels.
  for (size_t i = 0; i < std::size(contact); ++i) contact[i]->setText(QString::fromUtf8(op::kAboutContact[i]));
  SetTextColor(ui_->lblSite, Qt::blue);
  SetTextColor(ui_->lblEmail, Qt::blue);
  SetTextColor(ui_->Label5, QColor(128, 128, 128));
  connect(ui_->lblSite, &TClickLabel::clicked, this, &TFromAbout::lblSiteClick);
  connect(ui_->lblEmail, &TClickLabel::clicked, this, &TFromAbout::lblEmailClick);
  connect(ui_->BtnOK, &QPushButton::clicked, this, &TFromAbout::BtnOKClick);
}

// Defined here because unique_ptr needs the complete generated class to delete it, and the header
// only declares that class.
TFromAbout::~TFromAbout() = default;

// The links are the captions themselves: changing a caption changes the link.
void TFromAbout::lblSiteClick() {
  shell::OpenDocument(QString::fromStdString(op::SiteLink(ui_->lblSite->text().toStdString())));
}

void TFromAbout::lblEmailClick() {
  shell::OpenDocument(QString::fromStdString(op::MailLink(ui_->lblEmail->text().toStdString())));
}

// Ends the exec() loop that ShowModal is waiting in.
void TFromAbout::BtnOKClick() { accept(); }

}  // namespace kelunord::ui
