/*
 * Gives the library scan its table of header keys. Each of the five handlers takes the offset of a
 * value in the scanned text, reads it there and stores it in the iTunesClass passed along. The
 * table holds no library data, so one instance serves every scan.
 */
#include "itunes/iTunesHeaderTokens.h"

#include "itunes/iTunesClass.h"

namespace itunes {

namespace {

void MajorVersion(iTunesClass &info, std::string_view data, std::size_t, std::size_t, std::size_t value)
{
    info.MajorVersion = int32OrZero(Grab::Integer(data, value));
}

void MinorVersion(iTunesClass &info, std::string_view data, std::size_t, std::size_t, std::size_t value)
{
    info.MinorVersion = int32OrZero(Grab::Integer(data, value));
}

void ApplicationVersion(iTunesClass &info, std::string_view data, std::size_t, std::size_t, std::size_t value)
{
    // The text is copied because Grab::String's result is turned into a string of the object's
    // own, which stays valid after the scanned text is gone.
    info.ApplicationVersion = std::string(Grab::String(data, value));
}

void MusicFolder(iTunesClass &info, std::string_view data, std::size_t, std::size_t, std::size_t value)
{
    info.MusicFolder = std::string(Grab::String(data, value));
}

void LibraryPersistentID(iTunesClass &info, std::string_view data, std::size_t, std::size_t, std::size_t value)
{
    info.LibraryPersistentID = std::string(Grab::String(data, value));
}

KeyTokenizer<iTunesClass> build()
{
    KeyTokenizer<iTunesClass> tokens;
    tokens.TokenHandler("Major Version", &MajorVersion);
    tokens.TokenHandler("Minor Version", &MinorVersion);
    tokens.TokenHandler("Application Version", &ApplicationVersion);
    tokens.TokenHandler("Music Folder", &MusicFolder);
    tokens.TokenHandler("Library Persistent ID", &LibraryPersistentID);
    return tokens;
}

} // namespace

const KeyTokenizer<iTunesClass> &iTunesHeaderTokens()
{
    // A local static is initialised once even if several threads make the first call together;
    // later calls return the same table.
    static const KeyTokenizer<iTunesClass> tokens = build();
    return tokens;
}

} // namespace itunes
