#pragma once

#include "db/connection_failure.h"
#include "firebird_access/connection.h"
#include "platform/installation_settings.h"

#include <functional>

// Gives a module's connection the account the installation supplies and its
// time limit for one call, and has every failed attempt to connect explained
// with `place` (connection_failure.h). A settings file the installation
// refuses must not stop the module from being created: its message is raised
// instead by every attempt to connect, so it reaches the operator wherever
// connecting is first tried.
void applyInstallationAccount(
    db::Connection& conexao, const ConnectionPlace& place,
    const std::function<void(db::ConnectionSettings&, const platform::InstallationSettings&)>&
        aplicar);

// What the program's creation of a module requires besides: the settings
// file itself (without it the connection has no account, and the
// delivery-list connection would silently open a local file) and, for the
// delivery-list connection, its server's key given, empty only to mean the
// local file. When either is missing every attempt to connect raises that,
// naming the file and the step of the installation that makes it.
void requireInstallationSettings(db::Connection& conexao, bool precisaDoServidorDaLista);
