// Opening a classic deal from the menu: today's daily deal (the DAILY button) or a deal a link
// named (the page's ?deal=ID, --open-deal). A classic game in progress is never dropped without
// asking.
#pragma once

#include <string>

#include "rules/DealId.h"

namespace gf {
class Node;
}

namespace DealOpening {

// Opens `deal` in the classic mode: at once when no classic game is in progress, or when the one
// in progress is that deal (it goes on); otherwise a prompt on `menu` asks whether to drop it.
// `what` names the deal in the prompt ("TODAY'S DAILY DEAL"). A deal of a board the classic mode
// does not deal is not opened (false).
bool openClassic(gf::Node* menu, const rules::DealId& deal, const std::string& what);

// Opens the deal a link named (its id as written): as openClassic, or, when the id cannot be
// opened, a prompt that says why and offers the classic mode as it is.
void openLinked(gf::Node* menu, const std::string& dealId);

// The prompt's question.
std::string question(const std::string& what);

}  // namespace DealOpening
