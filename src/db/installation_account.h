#pragma once

#include "firebird_access/connection.h"
#include "platform/installation_settings.h"

#include <functional>

// Gives a module's connection the account the installation supplies and its
// time limit for one call. A missing settings file is named in the message of
// every failed attempt to connect. A settings file the installation refuses
// must not stop the module from being created: its message is raised instead
// by every attempt to connect, so it reaches the operator wherever connecting
// is first tried.
void applyInstallationAccount(
    db::Connection& conexao,
    const std::function<void(db::ConnectionSettings&, const platform::InstallationSettings&)>&
        aplicar);
