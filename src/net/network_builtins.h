// The network builtins, each over the socket table.
#pragma once

#include "core/rvalue.h"

// Declares the script-facing network calls, from creating sockets and servers through connecting
// and sending to teardown and settings. All sixteen share one signature, the shape a builtin
// handler is registered with, so the parameter list cannot change for one of them alone. Arguments
// arrive in args with argc as their number, and since the functions return void, an answer goes
// back through result. CInstance appears only as a pointer, which is why a forward declaration is
// enough here.
class CInstance;

void F_NetworkCreateSocketExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NetworkCreateServer(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NetworkCreateServerRaw(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NetworkConnect(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NetworkConnectRaw(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NetworkConnectAsync(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NetworkConnectRawAsync(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NetworkSendPacket(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NetworkSendRaw(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NetworkSendBroadcast(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NetworkSendUdp(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NetworkSendUdpRaw(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NetworkResolve(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NetworkDestroy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NetworkSetTimeout(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NetworkSetConfig(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
