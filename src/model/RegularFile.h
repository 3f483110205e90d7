#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace trova
{

// Safe access to sample files. Sample paths come from kit files, host state and
// folder walks, so they may name a FIFO, a device or a folder; opening those can
// block forever or have side effects. Everything here refuses anything that is
// not a regular file (symbolic links are followed to their target) before it is
// opened, and checks again on the open descriptor.
struct RegularFileInfo
{
    bool exists = false;  // the path's status could be read
    bool regular = false; // it is a regular file (after following links)
    juce::int64 size = 0;
    juce::int64 modifiedMs = 0; // whole milliseconds since 1970, sub-second part kept
    juce::uint64 device = 0, inode = 0;
};

RegularFileInfo regularFileInfo (const juce::File& file);

// A readable, seekable stream over a regular file, or null when the file is
// missing, unreadable or not regular. When info is given it receives the status
// of the descriptor actually opened.
std::unique_ptr<juce::InputStream> openRegularFile (const juce::File& file, RegularFileInfo* info = nullptr);

// MD5 of the whole file as 32 lower-case hex digits; empty when the file is not
// a readable regular file. When state is given it receives the status of the
// descriptor hashed.
juce::String md5OfFile (const juce::File& file, RegularFileInfo* state = nullptr);

// A digest worked out earlier, with the state (size, modification time, device
// and inode) of the file it was worked out for; md5 empty = none.
struct FileDigest
{
    juce::String md5;
    RegularFileInfo state;
};

// The digest still describes a file now in state `now`: both states are of a
// regular file, the same one, unchanged.
bool digestHolds (const FileDigest& digest, const RegularFileInfo& now);

} // namespace trova
