// The door's file numbers, on the DOS handle calls of dos_api.h.
#include "platform/runtime/basic_file.h"

#include <algorithm>

#include "platform/dos/dos.h"
#include "platform/pc/machine.h"
#include "platform/runtime/basic_file_table.h"
#include "platform/runtime/dos_api.h"
#include "platform/runtime/file_error.h"
#include "platform/runtime/number_text.h"
#include "platform/runtime/pc.h"

namespace pc {

namespace {

using Entry = BasicFileTable::Entry;

constexpr size_t kReadAhead = 16384;
// This is a threshold and not a limit: print flushes once the buffer reaches this size, and one
// long text may take it well past.
constexpr size_t kWriteBehind = 16384;
constexpr int kCtrlZ = 0x1A;

void flush(Entry& e);

// Made with the first file number the process opens: whichever way the process ends, what the
// numbers hold reaches the files.
BasicFileTable& table() {
    Dos& dos = machine().dos();
    if (Dos::ProgramRecords* kept = dos.programRecords())
        return static_cast<BasicFileTable&>(*kept);
    auto made = std::make_unique<BasicFileTable>();
    BasicFileTable& table = *made;
    dos.keepProgramRecords(std::move(made));
    // Registered only on the path that makes the table, so later calls add no second flush. The
    // hook asks DOS for the records again and does nothing if there are none.
    atExit([&dos] {
        if (Dos::ProgramRecords* records = dos.programRecords())
            static_cast<BasicFileTable*>(records)->flushAllQuietly(flush);
    });
    return table;
}

const char* messageFor(uint16_t dosError) {
    switch (dosError) {
        case dos::kFileNotFound:
            return "File not found";
        case dos::kPathNotFound:
            return "Path not found";
        case dos::kTooManyOpenFiles:
            return "Too many files";
        case dos::kAccessDenied:
        case dos::kWriteProtected:
            return "Permission denied";
        case dos::kSharingViolation:
        case dos::kLockViolation:
            return "File in use by another program";
        case dos::kInvalidHandle:
            return "Bad file number";
        case dos::kInvalidAccess:
            return "Bad file mode";
        case dos::kDriveNotReady:
            return "Disk not ready";
        case dos::kDiskFull:
            return "Disk full";
        case dos::kFileExists:
            return "File already exists";
        case dos::kNotDiskFile:
            return "Not a regular file";
        default:
            return "Device I/O error";
    }
}

}  // namespace

// The attribute lookup runs only after an access-denied error, and if it fails too the plain
// message is used. A denied name that is not a directory gives "Permission denied".
std::string files::openErrorMessage(uint16_t dosError, const std::string& name) {
    // DOS denies opening a directory; the sysop is told what stands there.
    uint8_t attributes = 0;
    if (dosError == dos::kAccessDenied && dos::getAttributes(name, attributes) == 0 &&
        (attributes & dos::kAttrDirectory) != 0)
        return "Is a directory";
    return messageFor(dosError);
}

namespace {

[[noreturn]] void fail(const char* message, const std::string& name) {
    throw FileError(message, name);
}

[[noreturn]] void failDos(uint16_t dosError, const std::string& name) {
    fail(messageFor(dosError), name);
}

// Slot 0 of the 256 is never used, so the range test also keeps the index inside the array. The
// reference holds until the number is closed.
Entry& entryFor(int number) {
    if (number < 1 || number > 255) fail("Bad file number", "");
    auto& e = table().entries[number];
    if (!e) fail("Bad file number", "");
    return *e;
}

Entry& entryIn(int number, std::initializer_list<FileMode> modes) {
    Entry& e = entryFor(number);
    if (std::find(modes.begin(), modes.end(), e.mode) == modes.end()) fail("Bad file mode", e.name);
    return e;
}

// One DOS write takes at most 65535 bytes, so a buffer of 100000 goes as 65535 and then 34465.
// Only print fills the buffer, so for Input, Random and Binary entries this does nothing.
void flush(Entry& e) {
    size_t done = 0;
    while (done < e.out.size()) {
        const uint16_t chunk = static_cast<uint16_t>(std::min<size_t>(e.out.size() - done, 0xFFFF));
        uint16_t written = 0;
        if (uint16_t err = dos::write(e.handle, e.out.data() + done, chunk, written)) {
            // Drops the chunks that did get out, so a later flush starts at the failed one and
            // does not write them twice.
            e.out.erase(0, done);
            failDos(err, e.name);
        }
        done += written;
        if (written < chunk) {
            e.out.clear();  // what did not fit is lost, as on DOS; the run stops here
            fail("Disk full", e.name);
        }
    }
    e.out.clear();
}

// Input: the next byte without taking it; -1 at the end of the data (or at a Ctrl-Z).
int peek(Entry& e) {
    if (e.inPos >= e.in.size()) {
        if (e.hostEnd) return -1;
        e.in.resize(kReadAhead);
        uint16_t got = 0;
        uint16_t err = dos::read(e.handle, e.in.data(), kReadAhead, got);
        e.in.resize(err ? 0 : got);
        e.inPos = 0;
        if (err) failDos(err, e.name);
        if (got == 0) {
            // Remembered so that later peeks do not ask DOS again, even if the file has grown
            // since.
            e.hostEnd = true;
            return -1;
        }
    }
    // Going through unsigned char keeps byte FFh as 255, apart from the -1 that means the end. A
    // Ctrl-Z is not taken, so each later peek meets it again and the end holds.
    const int c = static_cast<unsigned char>(e.in[e.inPos]);
    return c == kCtrlZ ? -1 : c;
}

// Call only after a peek that gave a byte: the index moves without a look at the buffer's size.
void take(Entry& e) {
    ++e.inPos;
}

bool atLineEnd(int c) {
    return c == '\r' || c == '\n';
}

// The second peek may refill the buffer, so a CR LF split across two reads still counts as one
// line end. At the end of the data, or before another byte, nothing is taken.
void takeLineEnd(Entry& e) {
    int c = peek(e);
    if (c == '\r') {
        take(e);
        if (peek(e) == '\n') take(e);
    } else if (c == '\n') {
        take(e);
    }
}

// After an item: blanks, then a comma or a line end, are consumed. Anything else begins the next
// item.
void takeSeparator(Entry& e) {
    // After the number 12 in "12 34" only the blank goes and the 3 stays for the next item; in "12
    // , 34" the comma goes as well.
    int c;
    while ((c = peek(e)) == ' ' || c == '\t') take(e);
    if (c == ',')
        take(e);
    else
        takeLineEnd(e);
}

bool badName(const std::string& name) {
    if (name.find_first_not_of(' ') == std::string::npos) return true;
    for (unsigned char c : name)
        if (c < 0x20 || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|')
            return true;
    return false;
}

uint8_t shareBits(FileShare share) {
    switch (share) {
        case FileShare::DenyNone:
            return dos::kDenyNone;
        case FileShare::DenyRead:
            return dos::kDenyRead;
        case FileShare::DenyWrite:
            return dos::kDenyWrite;
        case FileShare::DenyAll:
            return dos::kDenyAll;
        default:
            return dos::kShareCompat;
    }
}

// Offsets run to 4294967295 but dos::seek takes a signed 32-bit value, so the bits are passed
// unchanged: 3000000000 goes in as -1294967296, which is split there into the same two unsigned
// words.
uint32_t seekTo(Entry& e, int64_t offset) {
    uint32_t at = 0;
    if (uint16_t err =
            dos::seek(e.handle, static_cast<int32_t>(static_cast<uint32_t>(offset)), 0, at))
        failDos(err, e.name);
    return at;
}

}  // namespace

namespace files {

// Reserves nothing: two calls with no open between them give the same number.
int freeFile() {
    auto& entries = table().entries;
    for (int n = 1; n <= 255; ++n)
        if (!entries[n]) return n;
    fail("Too many files", "");
}

// The entry is built apart and moved into the table only once DOS has opened the file, so a failed
// open leaves the number free. The record length is checked for Random alone.
void open(int number, const std::string& name, FileMode mode, FileShare share, int recordLength) {
    if (number < 1 || number > 255) fail("Bad file number", name);
    auto& slot = table().entries[number];
    if (slot) fail("File already open", name);
    if (badName(name)) fail("Bad file name", name);
    if (mode == FileMode::Random && (recordLength < 1 || recordLength > 32767))
        fail("Bad record length", name);

    auto e = std::make_unique<Entry>();
    e->name = name;
    e->mode = mode;
    e->recordLength = recordLength;
    const uint8_t sharing = shareBits(share);
    uint16_t err = 0;
    switch (mode) {
        case FileMode::Input:
            err = dos::open(name, dos::kReadOnly | sharing, e->handle);
            break;
        case FileMode::Output:
            err = dos::openOrCreate(name, dos::kWriteOnly | sharing, 0,
                                    dos::kIfExistsTruncate | dos::kIfMissingCreate, e->handle);
            break;
        case FileMode::Append:
        case FileMode::Random:
        case FileMode::Binary:
            err = dos::openOrCreate(name, dos::kReadWrite | sharing, 0,
                                    dos::kIfExistsOpen | dos::kIfMissingCreate, e->handle);
            // Random and Binary fall back to reading only, so a file that may not be written can
            // still be read. Append has to write, so it falls back to write-only; if the last byte
            // then cannot be read below, the position is simply set to the end.
            if (err == dos::kAccessDenied && mode != FileMode::Append)
                err = dos::open(name, dos::kReadOnly | sharing, e->handle);  // a read-only file
            else if (err == dos::kAccessDenied)
                err = dos::openOrCreate(name, dos::kWriteOnly | sharing, 0,
                                        dos::kIfExistsOpen | dos::kIfMissingCreate, e->handle);
            break;
    }
    if (err) fail(openErrorMessage(err, name).c_str(), name);

    if (mode == FileMode::Append) {
        // Append after the data: a closing Ctrl-Z is written over.
        uint32_t end = 0;
        dos::seek(e->handle, 0, 2, end);
        // An empty file has no last byte to look at. The one-byte read moves the position on
        // again, so a second seek is needed: a 10-byte file ending in Ctrl-Z is continued at
        // offset 9, another at 10.
        if (end > 0) {
            uint32_t at = 0;
            char last = 0;
            uint16_t got = 0;
            dos::seek(e->handle, -1, 2, at);
            if (dos::read(e->handle, &last, 1, got) == 0 && got == 1 && last == kCtrlZ)
                dos::seek(e->handle, -1, 2, at);
            else
                dos::seek(e->handle, 0, 2, at);
        }
    }
    slot = std::move(e);
}

void close(int number) {
    if (number < 1 || number > 255) fail("Bad file number", "");
    auto& slot = table().entries[number];
    if (!slot) return;
    // Taking the entry out of the table first frees the number, whatever fails below.
    std::unique_ptr<Entry> e = std::move(slot);
    std::string failure;
    uint16_t closeErr = 0;
    try {
        flush(*e);
    } catch (const FileError& error) {
        // Held back so that the handle is still closed; this message then wins over an error from
        // the close itself.
        failure = error.message();
    }
    closeErr = dos::close(e->handle);
    if (!failure.empty()) fail(failure.c_str(), e->name);
    if (closeErr) failDos(closeErr, e->name);
}

// A failure at one number does not keep the rest from being closed; the first one is raised at the
// end.
void closeAll() {
    std::string firstMessage, firstName;
    for (int n = 1; n <= 255; ++n) {
        if (!table().entries[n]) continue;
        try {
            close(n);
        } catch (const FileError& error) {
            if (firstMessage.empty()) {
                firstMessage = error.message();
                firstName = error.fileName();
            }
        }
    }
    if (!firstMessage.empty()) fail(firstMessage.c_str(), firstName);
}

bool isOpen(int number) {
    return number >= 1 && number <= 255 && table().entries[number] != nullptr;
}

// The reference points into the entry and dies with it at close.
const std::string& nameOf(int number) {
    return entryFor(number).name;
}

// The end of the data is tested once, before the loop, so only a read that starts there fails; an
// empty line gives an empty string.
std::string lineInput(int number) {
    Entry& e = entryIn(number, {FileMode::Input});
    if (peek(e) < 0) fail("Input past end of file", e.name);
    std::string line;
    for (;;) {
        // Take the run of ordinary bytes in the buffer at once.
        size_t start = e.inPos, i = start;
        while (i < e.in.size() && e.in[i] != '\r' && e.in[i] != '\n' && e.in[i] != kCtrlZ) ++i;
        line.append(e.in, start, i - start);
        e.inPos = i;
        // The run stopped at a line end, a Ctrl-Z or the end of the buffer. In the last case this
        // peek refills the buffer and the loop goes on with the same line.
        int c = peek(e);
        if (c < 0) break;
        if (atLineEnd(c)) {
            takeLineEnd(e);
            break;
        }
    }
    return line;
}

// With ab , "c,d" in the file, the first call gives ab, dropping the blank and taking the comma;
// the second gives c,d because a comma inside quotes is data.
std::string inputText(int number) {
    Entry& e = entryIn(number, {FileMode::Input});
    int c;
    while ((c = peek(e)) == ' ' || c == '\t') take(e);
    if (c < 0) fail("Input past end of file", e.name);
    std::string item;
    if (c == '"') {
        take(e);
        while ((c = peek(e)) >= 0 && c != '"' && !atLineEnd(c)) {
            item += static_cast<char>(c);
            take(e);
        }
        if (c == '"') take(e);
        takeSeparator(e);
        return item;
    }
    while ((c = peek(e)) >= 0 && c != ',' && !atLineEnd(c)) {
        item += static_cast<char>(c);
        take(e);
    }
    while (!item.empty() && item.back() == ' ') item.pop_back();
    takeSeparator(e);
    return item;
}

// Reads "10 20,30" as 10, 20 and 30 in three calls. Line ends are skipped up front, unlike in
// inputText, so empty lines give no item; a comma met first hands an empty text to numberFromText.
double inputNumber(int number) {
    Entry& e = entryIn(number, {FileMode::Input});
    int c;
    while ((c = peek(e)) == ' ' || c == '\t' || atLineEnd(c)) take(e);
    if (c < 0) fail("Input past end of file", e.name);
    std::string text;
    while ((c = peek(e)) >= 0 && c != ' ' && c != ',' && !atLineEnd(c)) {
        text += static_cast<char>(c);
        take(e);
    }
    takeSeparator(e);
    return numberFromText(text);
}

// For Input this may have to read from DOS, and raises if that read fails. For Random and Binary
// it tells whether the last get came up short, so it is false until one has, and puts do not
// change it.
bool eof(int number) {
    Entry& e = entryFor(number);
    switch (e.mode) {
        case FileMode::Input:
            return peek(e) < 0;
        case FileMode::Output:
        case FileMode::Append:
            return true;
        default:
            return e.lastShort;
    }
}

void print(int number, const std::string& text) {
    Entry& e = entryIn(number, {FileMode::Output, FileMode::Append});
    e.out += text;
    if (e.out.size() >= kWriteBehind) flush(e);
}

void printLine(int number, const std::string& text) {
    print(number, text + "\r\n");
}

// Record 3 of length 128 starts at offset 256. The offset is worked out in 64 bits so that a large
// record number is refused and does not wrap.
void getRecord(int number, int32_t record, std::string& buffer) {
    Entry& e = entryIn(number, {FileMode::Random});
    const int64_t offset = (int64_t(record) - 1) * e.recordLength;
    if (record < 1 || offset + e.recordLength > 0xFFFFFFFFLL) fail("Bad record number", e.name);
    seekTo(e, offset);
    buffer.assign(static_cast<size_t>(e.recordLength), '\0');
    uint16_t got = 0;
    if (uint16_t err =
            dos::read(e.handle, buffer.data(), static_cast<uint16_t>(e.recordLength), got))
        failDos(err, e.name);
    e.lastShort = got < e.recordLength;
}

void putRecord(int number, int32_t record, const std::string& buffer) {
    Entry& e = entryIn(number, {FileMode::Random});
    const int64_t offset = (int64_t(record) - 1) * e.recordLength;
    if (record < 1 || offset + e.recordLength > 0xFFFFFFFFLL) fail("Bad record number", e.name);
    if (buffer.size() > static_cast<size_t>(e.recordLength)) fail("Bad record length", e.name);
    // The full record length is written, from a padded copy, so that no bytes of a longer old
    // record stay behind the new one.
    std::string bytes = buffer;
    bytes.resize(static_cast<size_t>(e.recordLength), '\0');
    seekTo(e, offset);
    uint16_t written = 0;
    if (uint16_t err =
            dos::write(e.handle, bytes.data(), static_cast<uint16_t>(bytes.size()), written))
        failDos(err, e.name);
    if (written < bytes.size()) fail("Disk full", e.name);
}

// A count of 100000 is read as 65535 and then 34465, stopping early at a short chunk. A count of 0
// reads nothing and leaves eof false.
std::string getBytes(int number, int64_t position, int count) {
    Entry& e = entryIn(number, {FileMode::Binary});
    if (position < 1 || count < 0 || position - 1 + count > 0xFFFFFFFFLL)
        fail("Bad record number", e.name);
    seekTo(e, position - 1);
    std::string bytes(static_cast<size_t>(count), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        const uint16_t chunk = static_cast<uint16_t>(std::min<size_t>(bytes.size() - done, 0xFFFF));
        uint16_t got = 0;
        if (uint16_t err = dos::read(e.handle, bytes.data() + done, chunk, got))
            failDos(err, e.name);
        done += got;
        if (got < chunk) break;
    }
    e.lastShort = done < bytes.size();
    return bytes;
}

// Empty bytes only move the position: the loop then makes no DOS write, which matters because a
// write of zero bytes would set the file's end there.
void putBytes(int number, int64_t position, const std::string& bytes) {
    Entry& e = entryIn(number, {FileMode::Binary});
    if (position < 1 || position - 1 + int64_t(bytes.size()) > 0xFFFFFFFFLL)
        fail("Bad record number", e.name);
    seekTo(e, position - 1);
    size_t done = 0;
    while (done < bytes.size()) {
        const uint16_t chunk = static_cast<uint16_t>(std::min<size_t>(bytes.size() - done, 0xFFFF));
        uint16_t written = 0;
        if (uint16_t err = dos::write(e.handle, bytes.data() + done, chunk, written))
            failDos(err, e.name);
        done += written;
        if (written < chunk) fail("Disk full", e.name);
    }
}

// Printed text still in the buffer is written first so that it counts. The position is put back
// because an Input file's next refill must go on from where the read-ahead stopped.
int64_t lengthOf(int number) {
    Entry& e = entryFor(number);
    flush(e);
    uint32_t here = 0, end = 0, back = 0;
    if (uint16_t err = dos::seek(e.handle, 0, 1, here)) failDos(err, e.name);
    dos::seek(e.handle, 0, 2, end);
    dos::seek(e.handle, static_cast<int32_t>(here), 0, back);
    return end;
}

// For an Input file the handle stands after the read-ahead, not at the byte the next read here
// would give.
uint16_t handleOf(int number) {
    Entry& e = entryFor(number);
    flush(e);
    return e.handle;
}

// badName is not used here since it refuses the * and ? that a pattern needs; only an empty or
// blank one is stopped.
void kill(const std::string& pattern) {
    if (pattern.find_first_not_of(' ') == std::string::npos) fail("Bad file name", pattern);
    if (uint16_t err = dos::remove(pattern)) failDos(err, pattern);
}

}  // namespace files

}  // namespace pc
