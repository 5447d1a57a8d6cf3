/*
 * Lets QML call the free identity functions, passing each call straight on without keeping state.
 */
#include "shared/utils/identity.h"

#include "shared/utils/identity_color.h"
#include "shared/utils/initials.h"

QColor Identity::color(const QString &id) const
{
    return identityColor(id);
}

QString Identity::initials(const QString &name) const
{
    return initialsOf(name);
}

QString Identity::shortId(const QString &id) const
{
    // The leading :: selects the free function; without it the method would call itself endlessly.
    return ::shortId(id);
}
