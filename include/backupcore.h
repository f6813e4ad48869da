/*
 * backupcore: reads the local backups of iOS devices.
 *
 * The library hands out one DataRecoveryService whose operations scan the machine for
 * backups, free the list of backups and query one kind of data of one backup as a
 * libplist tree. Three functions beside it tell the state of a kind's source and of a
 * backup (absent, whole, damaged; unreadable with a reason) and open a backed-up file the
 * safe way (only a regular file inside the backup folder, no link followed); two more open
 * an encrypted backup with its password and copy one backed-up file out, decrypted; two
 * more open a backup folder outside the backup root and read the texts of a backup's
 * Info.plist. The library never writes into a backup. This header is usable from C and from C++.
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

/* What KindStatus tells of the source of one kind of one backup. */
enum KindSourceStatus {
    kKindSourceAbsent = 0,  /* the backup holds no source of the kind (or none as a regular
                               file: a link, FIFO, device or folder in its place counts as
                               missing) */
    kKindSourceWhole = 1,   /* the source was read whole */
    kKindSourceDamaged = 2  /* the source is damaged; the rows read before the damage are kept */
};

/* What BackupStatus tells of one backup. */
enum BackupStatusCode {
    kBackupReadable = 0,  /* manifest, Info.plist and Manifest.plist read */
    kBackupDamaged = 1,   /* the manifest stops at damage; the entries before it are read */
    kBackupUnreadable = 2 /* the manifest or a description of the backup cannot be read: the
                             backup is listed with nothing to find */
};

/* A new service record, released with FreeiDeviceBackupService. */
BACKUPCORE_EXPORT DataRecoveryService* CreateDataRecoveryService(void);
/* Releases the service record; lists are freed through FreeBackupList. */
BACKUPCORE_EXPORT void FreeiDeviceBackupService(DataRecoveryService* service);

/* The state of the source of kind `code` of the backup (a KindSourceStatus), querying the
 * kind when it has not been queried yet. `rowsRead` (when not null) receives the number of
 * items the kind's tree holds: the entries of its array or dictionary (threads for messages,
 * with every readable message inside them). Absent for a null record or an unknown code.
 * Call it from the thread that queries the record. */
BACKUPCORE_EXPORT int32_t KindStatus(BackupRecord* record, uint32_t code, int32_t* rowsRead);

/* The state of the backup (a BackupStatusCode); `reason` (when not null) receives an English
 * text of why it is damaged or unreadable ("the manifest is empty", "Info.plist is not a
 * regular file", ...), owned by the record, or null when it is readable. */
BACKUPCORE_EXPORT int32_t BackupStatus(BackupRecord* record, const char** reason);

/* A read-only descriptor of a backed-up file, for the caller to read and close; -1 when it
 * is not a regular file inside the backup folder. `storedPath` is the file's place inside
 * `folderPath` ("ab/ab12...", or the full path a result tree gives under `path`). A link,
 * FIFO, device or folder is never opened, and no link inside the folder is followed (the
 * folder itself may be reached through one). */
BACKUPCORE_EXPORT int OpenBackedUpFile(const char* folderPath, const char* storedPath);

/* Opens an encrypted backup with its owner's password, so that QueryKind answers from the
 * decrypted data (no decrypted byte is written anywhere). 0 when the record can be read (also
 * for a backup that is not encrypted and one already unlocked), 1 for a wrong password (and
 * a null one), 2 when the backup's keys cannot be read (no or a damaged key bag, a missing
 * ManifestKey, an unknown format; also a null record). Before it answers 0, an encrypted
 * record answers null for every code. The password is not kept; the keys stay in secure
 * memory until the list is freed. It runs for seconds (the derivation of real key bags):
 * call it on a worker, never while another thread queries the same record. */
BACKUPCORE_EXPORT int UnlockBackup(BackupRecord* record, const char* password);

/* Writes the content of one backed-up file of the record, decrypted when the backup is
 * encrypted and cut to its size, to the open descriptor `targetFd` (left open, written from
 * its current position). `path` is a file's place as a result tree gives it under `path` (or
 * its part inside `folderPath`). 0 when all of it was written; -1 when the path names no
 * file of the backup, the file is not a regular file inside the folder, it does not decrypt,
 * the record is still locked, or a write fails (the target may then hold part of the file:
 * the caller removes it). It copies a piece at a time, so media of any size need little
 * memory. For media copies (a target file) and
 * thumbnails (e.g. a memfd_create descriptor, so nothing reaches the disk). */
BACKUPCORE_EXPORT int CopyBackedUpFile(BackupRecord* record, const char* path, int targetFd);

/* The backups of a folder anywhere on the machine, outside the backup root: a new list of
 * one record when the folder (reached through links or not) is a backup of either layout,
 * else of each of its sub-folders that is one, in byte order of their names (a copied
 * MobileSync/Backup folder); freed with FreeBackupList. The records are read as the scan
 * reads them (a backup with a damaged description is listed as unreadable). Null when the
 * path is no folder or holds no backup. */
BACKUPCORE_EXPORT BackupRecord* OpenBackupFolder(const char* folderPath);

/* The text entries of the backup's Info.plist ("Product Type", "Product Name", "Product
 * Version", "Device Name", ...) as a dictionary of strings, owned by the caller (plist_free);
 * null when Info.plist is missing, not a regular file, too large or cannot be read. */
BACKUPCORE_EXPORT plist_t BackupInfoTexts(const BackupRecord* record);

#ifdef __cplusplus
}
#endif

#undef BACKUPCORE_OBJECT

#endif
