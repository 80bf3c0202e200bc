#pragma once
// Deletions the system carries out at the next restart. An earlier uninstall
// may have scheduled the setup's own copy or its folder; a reinstall takes
// those back so the restart cannot remove what it just wrote.
#include <string>

namespace lumivex::setup {

// Drops every pending rename or deletion whose source is path or lies below
// it (any case). Returns how many were dropped.
int cancelPendingDeletions(const std::string& path);

}  // namespace lumivex::setup
