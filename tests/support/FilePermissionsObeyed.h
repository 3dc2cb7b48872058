#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

/** While it lives, the calling thread obeys file permissions as an ordinary user does, also as the
    superuser (CI runs as root): the thread's effective capabilities that override them
    (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER) are dropped, and they come back at its end.
    Capabilities belong to each thread, so other threads keep theirs; what the check does must run
    on the calling thread. A read-only folder then refuses this thread's writes, whoever runs it.

    JUCE's File::hasWriteAccess() says yes to the superuser whatever its capabilities; the checks
    look at what a write does. */
class FilePermissionsObeyed
{
public:
    FilePermissionsObeyed()
    {
        header.version = _LINUX_CAPABILITY_VERSION_3;
        header.pid = 0; // the calling thread

        if (::syscall (SYS_capget, &header, saved) != 0)
            return;

        __user_cap_data_struct dropped[_LINUX_CAPABILITY_U32S_3];

        for (int i = 0; i < _LINUX_CAPABILITY_U32S_3; ++i)
            dropped[i] = saved[i];

        for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            dropped[CAP_TO_INDEX (capability)].effective &= ~CAP_TO_MASK (capability);

        obeyed = ::syscall (SYS_capset, &header, dropped) == 0;
    }

    ~FilePermissionsObeyed()
    {
        if (obeyed)
            ::syscall (SYS_capset, &header, saved);
    }

    FilePermissionsObeyed (const FilePermissionsObeyed&) = delete;
    FilePermissionsObeyed& operator= (const FilePermissionsObeyed&) = delete;

    /** False when the capabilities could not be dropped (the check would not see a refusal). */
    bool isObeyed() const { return obeyed; }

private:
    __user_cap_header_struct header{};
    __user_cap_data_struct saved[_LINUX_CAPABILITY_U32S_3]{};
    bool obeyed = false;
};
