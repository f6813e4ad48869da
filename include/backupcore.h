/*
 * backupcore: reads the local backups of iOS devices.
 *
 * The library hands out one DataRecoveryService whose operations scan the machine for
 * backups, free the list of backups and query one kind of data of one backup as a
 * libplist tree. The library never writes into a backup. This header is usable from C
 * and from C++.
 */
#ifndef BACKUPCORE_H
#define BACKUPCORE_H

#include <stdint.h>
#include <plist/plist.h>

#if defined(BACKUPCORE_BUILDING)
#define BACKUPCORE_EXPORT __attribute__((visibility("default")))
#else
#define BACKUPCORE_EXPORT
#endif

#ifdef __cplusplus
class Manifest;
class CallHistory;
class Contact;
class Sms;
class SmsAttachment;
class Note;
class History;
class Calendar;
class Recording;
class Photo;
#define BACKUPCORE_OBJECT(type) type*
extern "C" {
#else
/* The objects behind these pointers belong to the library; C callers see them as opaque. */
#define BACKUPCORE_OBJECT(type) void*
#endif

/* The kinds of data that QueryKind answers. */
enum KindCode {
    kKindCallHistory = 0,
    kKindContacts = 1,
    kKindMessages = 2,
    kKindAttachments = 3,
    kKindNotes = 4,
    kKindSafari = 5,
    kKindCalendar = 6,
    kKindReminders = 7,
    kKindVoiceMemos = 8,
    kKindCameraRoll = 9,
    kKindPhotos = 10,
    kKindCount = 11
};

/* One backup folder; sixteen pointer-sized members in a fixed order. */
typedef struct BackupRecord {
    char* deviceName;     /* "Device Name" of Info.plist, UTF-8, or null */
    char* lastBackupDate; /* local-time text of "Last Backup Date", or null */
    char* serialNumber;   /* "Serial Number" of Info.plist, UTF-8, or null */
    union {
        int32_t isEncrypted; /* 1 when Manifest.plist marks the backup encrypted */
        void* isEncryptedSlot;
    };
    char* folderPath; /* absolute path of the backup folder, ending in "/" */
    BACKUPCORE_OBJECT(Manifest) manifest;
    BACKUPCORE_OBJECT(CallHistory) callHistory;
    BACKUPCORE_OBJECT(Contact) contacts;
    BACKUPCORE_OBJECT(Sms) messages;
    BACKUPCORE_OBJECT(SmsAttachment) attachments;
    BACKUPCORE_OBJECT(Note) notes;
    BACKUPCORE_OBJECT(History) safari;
    BACKUPCORE_OBJECT(Calendar) calendar;
    BACKUPCORE_OBJECT(Recording) recordings;
    BACKUPCORE_OBJECT(Photo) photos;
    struct BackupRecord* next;
} BackupRecord;

/* The three operations of the library, in this order. */
typedef struct DataRecoveryService {
    /* A new list of every usable backup of the machine; null when there is none. */
    BackupRecord* (*ScanBackups)(void);
    /* Frees every record of the list; answers 0. */
    int (*FreeBackupList)(BackupRecord* first);
    /* The tree of one kind of one backup, owned by the caller (plist_free); null when absent. */
    plist_t (*QueryKind)(BackupRecord* record, uint32_t code);
} DataRecoveryService;

/* A new service record, released with FreeiDeviceBackupService. */
BACKUPCORE_EXPORT DataRecoveryService* CreateDataRecoveryService(void);
/* Releases the service record; lists are freed through FreeBackupList. */
BACKUPCORE_EXPORT void FreeiDeviceBackupService(DataRecoveryService* service);

#ifdef __cplusplus
}
#endif

#undef BACKUPCORE_OBJECT

#endif
