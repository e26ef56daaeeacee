#pragma once

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace eng::test {

// A real SQLite file system with faults on demand: a thin layer over the default VFS that
// passes every call through, except that it can make writes fail the way a full disk or a
// dying drive does, open the database read-only the way a read-only mount does, or refuse to
// open it the way missing permissions do. SQLite itself sees the errors, so what the store does
// with them is what it would do on a user's machine.
//
// It can also stand for a small disk: with a space limit, the files it has opened (database,
// -wal, and the -shm that SQLite maps) may together hold no more than that many bytes, and a
// write past it fails as a full disk fails it (SQLITE_FULL; growing the -shm fails as SQLite's
// unix layer reports ENOSPC there, SQLITE_IOERR_SHMSIZE).
//
// Write transactions are counted by the WAL write lock (shared-memory lock 0), which a
// connection holds from BEGIN IMMEDIATE (or its first write) to the end of its commit or
// rollback.
class FailingVfs {
public:
    static constexpr const char* kName = "idlepark-failing";

    FailingVfs() {
        real_ = sqlite3_vfs_find(nullptr);
        if (!real_) throw std::runtime_error("FailingVfs: no default VFS");
        vfs_ = *real_;
        vfs_.zName = kName;
        vfs_.pAppData = this;
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
        vfs_.xOpen = &Open;
        vfs_.xDelete = &Delete;
        vfs_.pNext = nullptr;
        if (sqlite3_vfs_register(&vfs_, 0) != SQLITE_OK) throw std::runtime_error("FailingVfs: cannot register");
    }
    ~FailingVfs() { sqlite3_vfs_unregister(&vfs_); }
    FailingVfs(const FailingVfs&) = delete;
    FailingVfs& operator=(const FailingVfs&) = delete;

    // Every write to any file fails while on.
    void FailWrites(bool on) { failAll_ = on; }
    // The n-th write transaction from now (1 = the next) fails all its writes; 0 disarms.
    void FailTransaction(int n) { failAt_ = n > 0 ? transactions_ + n : 0; }
    // Write transactions begun since the VFS was made.
    int transactions() const { return transactions_; }
    // Called after every write transaction ends (committed or rolled back), with whether the
    // VFS made it fail. The locks are free by then, so another connection may read the file.
    std::function<void(bool failed)> onTransactionEnd;

    // The main database opens read-only, as on a read-only mount.
    void OpenReadOnly(bool on) { readOnly_ = on; }
    // Opening the main database fails as a missing permission makes it fail.
    void DenyOpen(bool on) { denyOpen_ = on; }
    // The disk holds at most this many bytes of the files opened through this VFS; < 0: no limit.
    void LimitSpace(long long bytes) { spaceLimit_ = bytes; }
    // Writes refused for want of space so far.
    int fullWrites() const { return fullWrites_; }
    // The bytes those files take now, by the sizes this VFS has seen them grow and shrink to.
    long long spaceUsed() const {
        long long used = 0;
        for (const Sized& f : sizes_) used += f.bytes;
        return used;
    }

private:
    struct File {
        sqlite3_file base;
        FailingVfs* owner;
        sqlite3_file* real;  // right behind this struct, in the same allocation
        int sized;           // index into owner->sizes_, or -1 for a file without a name
    };
    struct Sized {
        std::string name;
        long long bytes = 0;
    };

    // The entry for a file name, made on first sight: a file keeps its size across reopenings
    // until it is deleted.
    int SizedIndex(const std::string& name) {
        for (std::size_t i = 0; i < sizes_.size(); ++i)
            if (sizes_[i].name == name) return static_cast<int>(i);
        sizes_.push_back({name, 0});
        return static_cast<int>(sizes_.size() - 1);
    }
    // Grows an entry to at least `end` bytes; false (and nothing changed) when the disk is full.
    bool Grow(int index, long long end) {
        if (index < 0) return true;
        Sized& f = sizes_[static_cast<std::size_t>(index)];
        if (end <= f.bytes) return true;
        if (spaceLimit_ >= 0 && spaceUsed() + (end - f.bytes) > spaceLimit_) return false;
        f.bytes = end;
        return true;
    }
    static int SizedOf(sqlite3_file* f) { return reinterpret_cast<File*>(f)->sized; }

    static FailingVfs& Of(sqlite3_file* f) { return *reinterpret_cast<File*>(f)->owner; }
    static sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    bool WriteFails() const { return failAll_ || inFailingTransaction_; }

    static int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
        auto& self = *static_cast<FailingVfs*>(vfs->pAppData);
        auto* f = reinterpret_cast<File*>(file);
        f->base.pMethods = nullptr;
        f->owner = &self;
        f->real = reinterpret_cast<sqlite3_file*>(f + 1);
        f->sized = name ? self.SizedIndex(name) : -1;
        const bool mainDb = (flags & SQLITE_OPEN_MAIN_DB) != 0;
        if (mainDb && self.denyOpen_) return SQLITE_CANTOPEN;
        if (mainDb && self.readOnly_) flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
        const int rc = self.real_->xOpen(self.real_, name, f->real, flags, outFlags);
        if (rc != SQLITE_OK || !f->real->pMethods) return rc;
        if (f->sized >= 0) {
            sqlite3_int64 size = 0;
            if (f->real->pMethods->xFileSize(f->real, &size) == SQLITE_OK)
                self.sizes_[static_cast<std::size_t>(f->sized)].bytes = size;
        }
        self.methods_ = *f->real->pMethods;
        self.methods_.xClose = &Close;
        self.methods_.xWrite = &Write;
        self.methods_.xRead = [](sqlite3_file* x, void* b, int n, sqlite3_int64 o) { return Real(x)->pMethods->xRead(Real(x), b, n, o); };
        self.methods_.xTruncate = [](sqlite3_file* x, sqlite3_int64 s) {
            if (Of(x).WriteFails()) return SQLITE_IOERR_TRUNCATE;
            const int cut = Real(x)->pMethods->xTruncate(Real(x), s);
            if (cut == SQLITE_OK && SizedOf(x) >= 0) {
                long long& bytes = Of(x).sizes_[static_cast<std::size_t>(SizedOf(x))].bytes;
                bytes = std::min<long long>(bytes, s);
            }
            return cut;
        };
        self.methods_.xSync = [](sqlite3_file* x, int fl) {
            return Of(x).WriteFails() ? SQLITE_IOERR_FSYNC : Real(x)->pMethods->xSync(Real(x), fl);
        };
        self.methods_.xFileSize = [](sqlite3_file* x, sqlite3_int64* s) { return Real(x)->pMethods->xFileSize(Real(x), s); };
        self.methods_.xLock = [](sqlite3_file* x, int l) { return Real(x)->pMethods->xLock(Real(x), l); };
        self.methods_.xUnlock = [](sqlite3_file* x, int l) { return Real(x)->pMethods->xUnlock(Real(x), l); };
        self.methods_.xCheckReservedLock = [](sqlite3_file* x, int* r) {
            return Real(x)->pMethods->xCheckReservedLock(Real(x), r);
        };
        self.methods_.xFileControl = [](sqlite3_file* x, int op, void* a) { return Real(x)->pMethods->xFileControl(Real(x), op, a); };
        self.methods_.xSectorSize = [](sqlite3_file* x) { return Real(x)->pMethods->xSectorSize(Real(x)); };
        self.methods_.xDeviceCharacteristics = [](sqlite3_file* x) {
            return Real(x)->pMethods->xDeviceCharacteristics(Real(x));
        };
        self.methods_.xShmMap = [](sqlite3_file* x, int pg, int sz, int ext, void volatile** p) {
            if (ext && SizedOf(x) >= 0) {
                FailingVfs& owner = Of(x);
                const int shm = owner.SizedIndex(owner.sizes_[static_cast<std::size_t>(SizedOf(x))].name + "-shm");
                if (!owner.Grow(shm, static_cast<long long>(pg + 1) * sz)) return SQLITE_IOERR_SHMSIZE;
            }
            return Real(x)->pMethods->xShmMap(Real(x), pg, sz, ext, p);
        };
        self.methods_.xShmLock = &ShmLock;
        self.methods_.xShmBarrier = [](sqlite3_file* x) { Real(x)->pMethods->xShmBarrier(Real(x)); };
        self.methods_.xShmUnmap = [](sqlite3_file* x, int d) {
            if (d && SizedOf(x) >= 0) {
                FailingVfs& owner = Of(x);
                owner.sizes_[static_cast<std::size_t>(owner.SizedIndex(owner.sizes_[static_cast<std::size_t>(SizedOf(x))].name + "-shm"))].bytes = 0;
            }
            return Real(x)->pMethods->xShmUnmap(Real(x), d);
        };
        // Memory-mapped reads would bypass nothing we fault, but keep the layer simple.
        self.methods_.xFetch = [](sqlite3_file* x, sqlite3_int64 o, int n, void** p) {
            return Real(x)->pMethods->xFetch(Real(x), o, n, p);
        };
        self.methods_.xUnfetch = [](sqlite3_file* x, sqlite3_int64 o, void* p) { return Real(x)->pMethods->xUnfetch(Real(x), o, p); };
        f->base.pMethods = &self.methods_;
        return SQLITE_OK;
    }

    static int Close(sqlite3_file* x) { return Real(x)->pMethods->xClose(Real(x)); }

    static int Write(sqlite3_file* x, const void* data, int n, sqlite3_int64 offset) {
        if (Of(x).WriteFails()) return SQLITE_IOERR_WRITE;
        if (!Of(x).Grow(SizedOf(x), offset + n)) {
            ++Of(x).fullWrites_;
            return SQLITE_FULL;
        }
        return Real(x)->pMethods->xWrite(Real(x), data, n, offset);
    }

    static int Delete(sqlite3_vfs* vfs, const char* name, int syncDir) {
        auto& self = *static_cast<FailingVfs*>(vfs->pAppData);
        const int rc = self.real_->xDelete(self.real_, name, syncDir);
        if (rc == SQLITE_OK && name) self.sizes_[static_cast<std::size_t>(self.SizedIndex(name))].bytes = 0;
        return rc;
    }

    static int ShmLock(sqlite3_file* x, int offset, int n, int flags) {
        FailingVfs& self = Of(x);
        const int rc = Real(x)->pMethods->xShmLock(Real(x), offset, n, flags);
        const bool writeLock = offset == 0 && (flags & SQLITE_SHM_EXCLUSIVE) != 0;
        if (rc != SQLITE_OK || !writeLock) return rc;
        if (flags & SQLITE_SHM_LOCK) {
            ++self.transactions_;
            self.inFailingTransaction_ = self.transactions_ == self.failAt_;
        } else {
            const bool failed = self.inFailingTransaction_;
            self.inFailingTransaction_ = false;
            if (self.onTransactionEnd) self.onTransactionEnd(failed);
        }
        return rc;
    }

    sqlite3_vfs* real_ = nullptr;
    sqlite3_vfs vfs_{};
    sqlite3_io_methods methods_{};
    bool failAll_ = false;
    bool readOnly_ = false;
    bool denyOpen_ = false;
    bool inFailingTransaction_ = false;
    int transactions_ = 0;
    int failAt_ = 0;
    long long spaceLimit_ = -1;
    int fullWrites_ = 0;
    std::vector<Sized> sizes_;
};

}  // namespace eng::test
