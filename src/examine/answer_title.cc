// SPDX-License-Identifier: MIT
#include "examine/answer_title.h"

#include "lookup/lookup_driver.h"

namespace korva {
namespace inspect {

bool StartsWithAnswerTitle(std::string_view answer) {
  const std::string_view title(kAnswerTitle);
  return answer.substr(0, title.size()) == title;
}

}  // namespace inspect
}  // namespace korva
