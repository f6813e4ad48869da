// The program's one binding to backupcore: lists the backups as Device records, and loads
// a device's kinds and its thumbnails on worker threads, handing every result back as a
// thread event (common/events.h).
#ifndef DOMAIN_DOMAIN_IB_H
#define DOMAIN_DOMAIN_IB_H

#include <cstdint>
#include <memory>
#include <vector>

#include <plist/plist.h>
#include <wx/event.h>
#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/window.h>

#include "backupcore.h"
#include "domain/kind_obj.h"

// The data of the scan worker (device, target) and of the thumbnail worker (device,
// target, grid, photos). Belongs to the run function, which deletes it.
struct TaskData {
    Device* device = nullptr;
    wxEvtHandler* target = nullptr;  // receives the thread events
    wxWindow* grid = nullptr;        // the grid that shows the photos; passed through
    RecordList* photos = nullptr;    // Photo records; held by the Device
};

// Payload of thread event 12: the thumbnails of photos first to last (inclusive) as images.
// An invalid image stands for a file that could not be read as a picture.
struct ThumbnailBatch {
    RecordList* photos = nullptr;
    wxWindow* grid = nullptr;
    int first = 0;
    int last = -1;
    std::vector<wxImage> images;
};

// Static operations only; never instantiated.
class DomainIB {
  public:
    // Creates the program's service of backupcore.
    static void CreateService();
    // Releases the service; the backup list stays until the process ends.
    static void FreeService();

    // One new Device per backup of the machine, in the reader's order; empty when there is
    // none. Window thread.
    static std::vector<std::unique_ptr<Device>> ListDevices();

    // Scan worker: queries the eleven kinds of task's device in the order 0, 4, 5, 6, 7, 1,
    // 2, 3, 8, 9, 10 and queues after each the thread event with the KindCode as id and the
    // new RecordList (possibly empty) as payload. Takes and deletes the TaskData.
    static void LoadAllKinds(void* task);
    // Thumbnail worker: makes a thumbnail image of each of task's photos and queues thread
    // event 12 per batch of 20 (text "first:last") with a ThumbnailBatch, then event 13.
    // Makes no bitmap. Takes and deletes the TaskData.
    static void LoadThumbnails(void* task);
    // Window thread, on event 12: turns the batch's images into the photos' thumbnails
    // (the skin's placeholder for an unreadable file) and hands the batch back, for its
    // grid and range; null when the event carries no batch.
    static std::shared_ptr<ThumbnailBatch> TakeThumbnailBatch(wxThreadEvent& event);

    // The records of one kind's result tree (the tree stays with the caller); null gives an
    // empty list.
    static std::shared_ptr<RecordList> ConvertTree(uint32_t code, plist_t tree);
    // The size that fits a width x height picture into 100 x 100, keeping its aspect; no
    // side is less than 1.
    static wxSize ThumbnailSize(int width, int height);

  private:
    static DataRecoveryService* service_;
};

#endif
