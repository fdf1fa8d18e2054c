/*
 * Maps captions to link targets: unchanged for sites, prefixed with "mailto:" for mail.
 */
#include "operator/main_view.h"

namespace kelunord::op {

std::string SiteLink(const std::string& caption) { return caption; }

std::string MailLink(const std::string& caption) { return "mailto:" + caption; }

}  // namespace kelunord::op
