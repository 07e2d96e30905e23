// Temporary home and temporary folders for code that may put a rescue file or
// the copy of a save there, so that no test writes into the real ones. Both
// are where the ordinary user can reach them, for checks run as that user.
#pragma once

#include "platform/sys.h"
#include "support/as_nobody.h"

#include <unistd.h>

struct RescuePlaces {
    TempDirForOrdinaryUser home, tmp;
    RescuePlaces() {
        sys_overrides().env["HOME"] = home.path();
        sys_overrides().env["TMPDIR"] = tmp.path();
    }
    ~RescuePlaces() {
        sys_overrides().env.erase("HOME");
        sys_overrides().env.erase("TMPDIR");
    }
    // Lets an ordinary user write the home folder too.
    void give_home_to(uid_t uid, gid_t gid) const {
        [[maybe_unused]] int rc = ::chown(home.path().c_str(), uid, gid);
    }
};
