#include "BBMgr_Skip_BCH24EC.h"

#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(251, "Skip BCH24-EC", BBMgr_Skip_BCH24EC::Construct);

BBMgr_Skip_BCH24EC::BBMgr_Skip_BCH24EC(BB_SCHEME_CTOR_PARAMS) : BBMgr_Skip(BB_SCHEME_CTOR_ARGS) {}

BBMgr_Skip_BCH24EC::~BBMgr_Skip_BCH24EC() noexcept(false) { dbgprintf("BBMgr_Skip_BCH24EC: dtor\n"); }
