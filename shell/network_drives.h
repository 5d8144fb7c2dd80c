// File > Connect Network Drive and Disconnect Network Drive: the two dialogs over the session's mount
// service (shell/network_mounts.h). When no mount service can be reached, both say why instead of opening.
#pragma once

namespace kv::shell {

// Dialog "NETCONNECT": the location (smb://server/share, sftp://user@server/folder), the user and the
// password. Connect (1) mounts it and, once mounted, says where its files are reachable as a folder and
// closes; a refusal is said in a box and the dialog stays with what was typed. Close (2) ends it.
// True when a location was mounted (or was already).
bool WNETCONNECT();

// Dialog "NETDISCONNECT": the list (101) of what the service has mounted for this session, the chosen
// one's location and folder below it (202, 203). Disconnect (1) unmounts the chosen one and closes; a
// refusal is said in a box and the dialog stays. Close (2) ends it. True when one was unmounted.
bool WNETDISCONNECTDIALOG();

}  // namespace kv::shell
