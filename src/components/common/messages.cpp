/*
 * Maps each severity to a snack with its theme colour and matching circle icon. The two-argument
 * showFailure joins what and reason with ": " and passes the result to the one-argument form.
 */
#include "components/common/messages.h"

#include "components/common/icons.h"
#include "components/common/snack.h"
#include "components/common/theme.h"

namespace tillora {

void showFailure(const QString &message) { snack(message, {.color = theme::failure(), .icon = icons::errorCircle()}); }

void showNotice(const QString &message) { snack(message, {.color = theme::notice(), .icon = icons::infoCircle()}); }

void showSuccess(const QString &message) { snack(message, {.color = theme::success(), .icon = icons::checkCircle()}); }

void showFailure(const QString &what, const QString &reason) { showFailure(what + QStringLiteral(": ") + reason); }

} // namespace tillora
