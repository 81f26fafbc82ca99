// make_caller_log: writes a made-up but lifelike BBS caller log of an exact
// size, the same bytes for the same seed, for the benchmarks. Calls of several
// lines: connect, logon with name and city, bulletins, doors (a few popular
// ones run most), messages, transfers and the log-off line with its date.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kUsage =
    "usage: make_caller_log SIZE SEED OUTPUT [--single-line] [--doors FILE]\n"
    "  SIZE    bytes to write, with an optional K, M or G suffix (powers of 1024)\n"
    "  SEED    any unsigned number; the same seed gives the same log\n"
    "  OUTPUT  the log file to write (replaced)\n"
    "  --single-line  end lines with LF alone, so the board reads one huge line\n"
    "  --doors FILE   the door list whose doors the log runs (default: "
    "bench/doors.cfg)\n";

// xoshiro256** seeded through splitmix64: fast, and the same stream everywhere.
class Random {
 public:
  // Each state word is a differently mixed step of the seed, so even seed 0 cannot leave the state
  // all zero, where the generator would be stuck.
  explicit Random(std::uint64_t seed) {
    for (auto& word : state_) {
      seed += 0x9E3779B97F4A7C15ull;
      std::uint64_t z = seed;
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
      word = z ^ (z >> 31);
    }
  }
  std::uint64_t next() {
    // The result and `t` come from the old state_[1], so both are taken before the words are
    // mixed.
    std::uint64_t result = rotl(state_[1] * 5, 7) * 9;
    std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = rotl(state_[3], 45);
    return result;
  }
  // 0 to bound - 1.
  std::uint32_t below(std::uint32_t bound) {
    // Scales the top 32 bits down to the range by multiplying: for bound 100, a draw of 0x80000000
    // gives 50. It takes exactly one draw, which keeps the sequence easy to follow.
    return static_cast<std::uint32_t>(((next() >> 32) * bound) >> 32);
  }
  bool chance(std::uint32_t percent) { return below(100) < percent; }

 private:
  // `k` must be 1 to 63, since a shift by 64 is undefined.
  static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  std::uint64_t state_[4];
};

// Picks an index with Zipf-like weights 1/(rank+1)^s over a shuffled order, so
// the popular items are not simply the first ones. A 64 Ki table makes a pick
// one lookup.
class ZipfPicker {
 public:
  // `count` must be at least 1, as every slot gets an entry of `order`. The shuffle draws from
  // `random`, so building a picker moves on whatever is drawn after it.
  ZipfPicker(size_t count, double exponent, Random& random) : table_(size_t{1} << 16) {
    std::vector<std::uint32_t> order(count);
    for (size_t i = 0; i < count; ++i) order[i] = static_cast<std::uint32_t>(i);
    // A Fisher-Yates shuffle from the back: each place swaps with one at or before it.
    for (size_t i = count; i > 1; --i)
      std::swap(order[i - 1], order[random.below(static_cast<std::uint32_t>(i))]);
    std::vector<double> cumulative(count);
    double total = 0;
    for (size_t rank = 0; rank < count; ++rank) {
      total += 1.0 / std::pow(static_cast<double>(rank + 1), exponent);
      cumulative[rank] = total;
    }
    size_t rank = 0;
    // Each slot's midpoint is scaled to the total weight and given to the rank whose share covers
    // it. With two items and exponent 1 the cumulative weights are 1 and 1.5, so 43691 slots go to
    // the first rank and 21845 to the second. `rank` only moves forward, so one pass fills the
    // table.
    for (size_t slot = 0; slot < table_.size(); ++slot) {
      double at =
          (static_cast<double>(slot) + 0.5) / static_cast<double>(table_.size()) * total;
      while (rank + 1 < count && cumulative[rank] < at) ++rank;
      table_[slot] = order[rank];
    }
  }
  // The bound must equal the table's size.
  std::uint32_t pick(Random& random) const { return table_[random.below(1u << 16)]; }

 private:
  std::vector<std::uint32_t> table_;
};

// Buffers the log in large blocks and stops it at exactly `limit` bytes.
class LogWriter {
 public:
  static constexpr size_t kBlock = size_t{4} << 20;
  // The put methods do not check for room. A call starts with less than kBlock bytes pending, so
  // all it writes has to fit in this slack.
  static constexpr size_t kSlack = 64 * 1024;  // room for one whole call

  LogWriter(std::FILE* file, std::uint64_t limit, bool singleLine)
      : file_(file),
        limit_(limit),
        buffer_(new char[kBlock + kSlack]),
        singleLine_(singleLine) {}

  bool full() const { return written_ >= limit_; }
  // Counts the bytes still in the buffer too, so it can pass the limit until the last flush cuts
  // the excess.
  std::uint64_t written() const {
    return written_ + static_cast<std::uint64_t>(at_ - buffer_.get());
  }

  void put(std::string_view text) {
    std::memcpy(at_, text.data(), text.size());
    at_ += text.size();
  }
  void put(char c) { *at_++ = c; }
  // Keeps the last two digits only: 7 gives "07" and 123 gives "23".
  void twoDigits(unsigned value) {
    at_[0] = static_cast<char>('0' + value / 10 % 10);
    at_[1] = static_cast<char>('0' + value % 10);
    at_ += 2;
  }
  void number(std::uint64_t value) {
    // Twenty digits hold the largest 64-bit value. They are made from the last to the first and
    // copied out in reverse; the do loop makes 0 come out as "0".
    char digits[20];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (count > 0) *at_++ = digits[--count];
  }
  void endLine() {
    if (!singleLine_) put('\r');
    put('\n');
  }
  // Called between calls: hands a full block to the file.
  bool flushIfFull() {
    // Below a full block nothing is written and the answer is true; otherwise it is the result of
    // the flush.
    return at_ - buffer_.get() < static_cast<std::ptrdiff_t>(kBlock) || flush();
  }
  bool flush() {
    size_t pending = static_cast<size_t>(at_ - buffer_.get());
    // Cuts the block at the limit: with limit 1000, 900 written and 300 pending, 100 bytes go out
    // and the other 200 are dropped. written_ never passes limit_, so the subtraction cannot wrap.
    size_t room =
        static_cast<size_t>(std::min<std::uint64_t>(pending, limit_ - written_));
    // A short write returns before the counters change. With no room left the pending bytes are
    // just thrown away.
    if (room > 0 && std::fwrite(buffer_.get(), 1, room, file_) != room) return false;
    written_ += room;
    at_ = buffer_.get();
    return true;
  }

 private:
  std::FILE* file_;
  std::uint64_t limit_;
  std::uint64_t written_ = 0;
  std::unique_ptr<char[]> buffer_;
  // Has to stay declared after buffer_, whose pointer it starts from.
  char* at_ = buffer_.get();
  bool singleLine_;
};

constexpr std::string_view kFirstNames[] = {
    "Jane",  "John",   "Mike",  "Lisa",  "Dave",  "Karen",  "Steve", "Susan",
    "Bob",   "Mary",   "Tom",   "Linda", "Chris", "Nancy",  "Jeff",  "Donna",
    "Mark",  "Carol",  "Paul",  "Sandy", "Rick",  "Debbie", "Greg",  "Tammy",
    "Scott", "Wendy",  "Brian", "Kelly", "Kevin", "Julie",  "Gary",  "Diane",
    "Larry", "Brenda", "Jim",   "Pam",   "Ed",    "Ann",    "Al",    "Marge"};
constexpr std::string_view kLastNames[] = {
    "Doe",      "Smith",    "Johnson",  "Miller", "Brown",    "Davis",    "Wilson",
    "Moore",    "Taylor",   "Anderson", "Thomas", "Jackson",  "White",    "Harris",
    "Martin",   "Thompson", "Garcia",   "Clark",  "Lewis",    "Robinson", "Walker",
    "Young",    "Allen",    "King",     "Wright", "Scott",    "Hill",     "Green",
    "Adams",    "Baker",    "Nelson",   "Carter", "Mitchell", "Roberts",  "Turner",
    "Phillips", "Campbell", "Parker",   "Evans",  "Edwards"};
constexpr std::string_view kCities[] = {
    "Springfield, IL", "Portland, OR", "Austin, TX",  "Tulsa, OK",    "Dayton, OH",
    "Boise, ID",       "Reno, NV",     "Mesa, AZ",    "Akron, OH",    "Fresno, CA",
    "Omaha, NE",       "Toledo, OH",   "Madison, WI", "Raleigh, NC",  "Tampa, FL",
    "Albany, NY",      "Duluth, MN",   "Peoria, IL",  "Eugene, OR",   "Provo, UT",
    "Erie, PA",        "Salem, MA",    "Macon, GA",   "Joplin, MO",   "Wichita, KS",
    "Lansing, MI",     "Fargo, ND",    "Butte, MT",   "Biloxi, MS",   "Mobile, AL",
    "Ottawa, ON",      "Halifax, NS",  "Regina, SK",  "Hamilton, ON", "Moncton, NB"};
constexpr std::string_view kConnects[] = {"CONNECT 2400",
                                          "CONNECT 9600/ARQ",
                                          "CONNECT 14400/ARQ/V32BIS/LAPM/V42BIS",
                                          "CONNECT 19200/ARQ",
                                          "CONNECT 28800/ARQ/V34/LAPM/V42BIS",
                                          "CONNECT 38400/ARQ/HST",
                                          "CONNECT 16800/ARQ/VFC",
                                          "CONNECT 1200",
                                          "CONNECT 57600/ARQ/V34/LAPM/V42BIS"};
constexpr std::string_view kConferences[] = {
    "Main Board", "Programming",     "Doors & Games", "Trading Post", "Ham Radio",
    "Sysop Talk", "FidoNet General", "Computers",     "Music",        "Politics"};
constexpr std::string_view kBulletins[] = {
    "New Files This Week", "Door Usage",   "Top Callers", "Board Rules",
    "Upcoming Meetings",   "Network News", "Sysop Notes", "Hardware For Sale"};
constexpr std::string_view kFiles[] = {
    "PKZ204G.EXE",  "ARJ241A.EXE",  "TELIX322.ZIP", "QMODEM45.ZIP", "DOOM19S.ZIP",
    "LORD405.ZIP",  "TW2002V3.ZIP", "NORTON8.ZIP",  "FDISK.TXT",    "WINFAQ.ZIP",
    "BWAVE230.ZIP", "NODELIST.A07", "MUSIC.MOD",    "GIFVIEW.ZIP",  "THEDRAW.ZIP",
    "SCANV119.ZIP", "DSZ0920.ZIP",  "QEDIT30.ZIP",  "PCBDOC.ZIP",   "CHESS2.ZIP"};
constexpr std::string_view kWelkanDoors[] = {"Executed door: C:\\WELKAN\\MESST.BAT",
                                             "Executed door: D:\\WELKAN\\MESST.BAT"};

// Takes the length from the array type, so a list can grow without a count to update. A new length
// does change the log a seed gives.
template <typename T, size_t N>
constexpr std::uint32_t countOf(const T (&)[N]) {
  return static_cast<std::uint32_t>(N);
}

struct Caller {
  std::string name;
  // Points into kCities, which lives as long as the program.
  std::string_view city;
};

// Splits at CR and at LF alike; the empty piece inside a CR LF is dropped, and so are blank lines.
// A missing file and an empty one both give an empty list.
std::vector<std::string> loadDoors(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return {};
  std::string bytes((std::istreambuf_iterator<char>(file)),
                    std::istreambuf_iterator<char>());
  std::vector<std::string> doors;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    if (end > start) doors.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return doors;
}

// Day 0 is 01-01-1993; writes the day as MM-DD-YY.
void putDate(LogWriter& out, std::int64_t day) {
  // Civil date from a day count (Howard Hinnant's algorithm); 1993-01-01 is
  // day 8401 after 1970-01-01, and 719468 moves the origin to 0000-03-01.
  std::int64_t z = day + 8401 + 719468;
  // An era is 400 years, or 146097 days. Day 0 gives z = 727869, era 4 and doe 143481, then yoe
  // 392 and doy 306, so mp is 10 and the day of the month 1: 01-01-93 after the year step below.
  std::int64_t era = z / 146097;
  auto doe = static_cast<unsigned>(z - era * 146097);
  unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t year = static_cast<std::int64_t>(yoe) + era * 400;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0, which puts the leap day at the end of the year.
  unsigned mp = (5 * doy + 2) / 153;
  unsigned dayOfMonth = doy - (153 * mp + 2) / 5 + 1;
  unsigned month = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the March-based year before, so the civil year is one more.
  if (month <= 2) ++year;
  out.twoDigits(month);
  out.put('-');
  out.twoDigits(dayOfMonth);
  out.put('-');
  out.twoDigits(static_cast<unsigned>(year % 100));
}

// Writes the log call by call. The clock runs in seconds from 01-01-1993 and
// only forward, so the log-off dates never step back. The dates cover about
// four years whatever the size: in a large log the time within a call is
// squeezed, and the clock is pulled forward by the share of the log written.
class CallWriter {
 public:
  static constexpr double kSpanSeconds = 4.0 * 365 * 86400;
  static constexpr double kBytesPerCall = 550;     // as measured on large logs
  static constexpr double kSecondsPerCall = 3000;  // unsqueezed, with the gap to the next

  // Members are initialised in the order they are declared, not the order listed here: random_
  // must exist before the pickers draw from it, and doors_ before its size is read.
  CallWriter(LogWriter& out, std::uint64_t size, std::uint64_t seed,
             std::vector<std::string> doors)
      : out_(out),
        size_(size),
        random_(seed),
        doors_(std::move(doors)),
        doorPicker_(std::max<size_t>(doors_.size(), 1), 1.1, random_),
        callerPicker_(kCallerCount, 0.8, random_),
        squeeze_(
            std::min(1.0, kSpanSeconds / (static_cast<double>(size) / kBytesPerCall) /
                              kSecondsPerCall)) {
    // callerPicker_ gives indexes below kCallerCount, so exactly that many callers are needed.
    // Names are drawn freely, so two callers may share one.
    for (size_t i = 0; i < kCallerCount; ++i) {
      callers_.push_back({std::string(kFirstNames[random_.below(countOf(kFirstNames))]) +
                              " " +
                              std::string(kLastNames[random_.below(countOf(kLastNames))]),
                          kCities[random_.below(countOf(kCities))]});
    }
  }

  // Writes one whole call, which main follows with flushIfFull.
  void writeCall() {
    // The time this point of the log should have reached: with half of it written, 63072000
    // seconds, or two years.
    double due =
        static_cast<double>(out_.written()) / static_cast<double>(size_) * kSpanSeconds;
    tick(600);
    // Taking the later time pulls the clock ahead when it lags and never sets it back.
    now_ = std::max(now_, due);
    node_ = 1 + random_.below(4);
    const Caller& caller = callers_[callerPicker_.pick(random_)];

    line(kConnects[random_.below(countOf(kConnects))]);
    start();
    out_.put(caller.name);
    out_.put(" (");
    out_.put(caller.city);
    out_.put(") logged on, call #");
    out_.number(++callNumber_);
    out_.put(", time left ");
    out_.number(30 + random_.below(91));
    out_.put(" min");
    finish();
    // None to two bulletins come before the other activities.
    for (std::uint32_t n = random_.below(3); n > 0; --n) bulletin();
    for (std::uint32_t n = activityCount(); n > 0; --n) activity();
    // About 3 calls in 100 end here, with no "logged off at" line.
    if (random_.chance(3)) {
      tick(5);
      start();
      out_.put("Carrier lost, ");
      out_.put(caller.name);
      out_.put(" disconnected");
      finish();
      return;
    }
    tick(20);
    start();
    out_.put("  ");
    out_.put(caller.name);
    out_.put(" logged off at ");
    // now_ has not moved since start(), so the date, this time and the stamp opening the line
    // agree.
    std::int64_t second = static_cast<std::int64_t>(now_);
    putDate(out_, second / 86400);
    out_.put("  ");
    out_.twoDigits(static_cast<unsigned>(second / 3600 % 24));
    out_.put(':');
    out_.twoDigits(static_cast<unsigned>(second / 60 % 60));
    finish();
  }

 private:
  static constexpr size_t kCallerCount = 600;

  // Two draws of 0 to 3 give 1 to 7 activities, with 4 the most likely.
  std::uint32_t activityCount() { return 1 + random_.below(4) + random_.below(4); }
  void tick(std::uint32_t maxSeconds) {
    // Squeezed steps can be under a second, so now_ keeps fractions and neighbouring lines may
    // show the same time.
    now_ += squeeze_ * (1 + random_.below(maxSeconds));
  }

  // "HH:MM:SS [N] " opens every line.
  void start() {
    std::int64_t second = static_cast<std::int64_t>(now_);
    out_.twoDigits(static_cast<unsigned>(second / 3600 % 24));
    out_.put(':');
    out_.twoDigits(static_cast<unsigned>(second / 60 % 60));
    out_.put(':');
    out_.twoDigits(static_cast<unsigned>(second % 60));
    out_.put(" [");
    out_.number(node_);
    out_.put("] ");
  }
  void finish() { out_.endLine(); }
  // Writes a line of fixed text, moving the clock on before it is stamped.
  void line(std::string_view text) {
    tick(20);
    start();
    out_.put(text);
    finish();
  }

  void bulletin() {
    tick(60);
    std::uint32_t number = random_.below(countOf(kBulletins));
    start();
    out_.put("Read bulletin #");
    // The printed number counts from 1, the index from 0.
    out_.number(number + 1);
    out_.put(" (");
    out_.put(kBulletins[number]);
    out_.put(")");
    finish();
  }

  void activity() {
    // The limits are cumulative: 45 in 100 are doors, 20 messages read, 7 posted, 13 downloads, 5
    // uploads and 10 bulletins.
    std::uint32_t roll = random_.below(100);
    if (roll < 45) return door();
    if (roll < 65) return messages(false);
    if (roll < 72) return messages(true);
    if (roll < 85) return transfer("Downloaded ");
    if (roll < 90) return transfer("Uploaded ");
    return bulletin();
  }

  // The popular doors run in their own folder under the board's door
  // directory; now and then the board's message editor runs from WELKAN.
  void door() {
    tick(40);
    start();
    // The empty test comes first, since the picker still returns index 0 for an empty list.
    if (doors_.empty() || random_.chance(2)) {
      out_.put(kWelkanDoors[random_.below(2)]);
    } else {
      const std::string& name = doors_[doorPicker_.pick(random_)];
      // The length of the name picks the path form, so a door has the same path on every run and
      // no draw is spent. "LORD" has 4 letters, remainder 1, and gives D:\DOORS\LORD\START.BAT.
      switch (name.size() % 3) {
        case 0:
          out_.put("Executed door: D:\\DOORS\\");
          out_.put(name);
          out_.put('\\');
          out_.put(name);
          out_.put(".BAT");
          break;
        case 1:
          out_.put("Executed door: D:\\DOORS\\");
          out_.put(name);
          out_.put("\\START.BAT");
          break;
        default:
          out_.put("Executed door: C:\\BBS\\DOORS\\");
          out_.put(name);
          out_.put(".BAT");
      }
    }
    finish();
    std::uint32_t minutes = 1 + random_.below(40);
    // Adds up to 59 seconds to the minutes printed below. The squeeze shortens only the clock
    // step, so in a large log the stamps lie closer together than the minutes say.
    now_ += squeeze_ * (60 * minutes + random_.below(60));
    start();
    out_.put("Returned from door after ");
    out_.number(minutes);
    out_.put(" min");
    finish();
  }

  void messages(bool posted) {
    tick(120);
    // Drawn before the branch, so both kinds of line use the draws in the same order.
    std::uint32_t conference = random_.below(countOf(kConferences));
    start();
    if (posted) {
      out_.put("Posted message #");
      out_.number(1000 + random_.below(60000));
      out_.put(" to conference ");
    } else {
      out_.put("Read ");
      out_.number(1 + random_.below(80));
      out_.put(" messages in conference ");
    }
    out_.number(conference + 1);
    out_.put(" (");
    out_.put(kConferences[conference]);
    out_.put(")");
    finish();
  }

  // `verb` brings its own trailing space.
  void transfer(std::string_view verb) {
    tick(300);
    start();
    out_.put(verb);
    out_.put(kFiles[random_.below(countOf(kFiles))]);
    out_.put(" (");
    out_.number(1000 + random_.below(900000));
    out_.put(" bytes, ");
    out_.number(200 + random_.below(3200));
    out_.put(" cps)");
    finish();
  }

  // Only a reference, so the writer must outlive this object.
  LogWriter& out_;
  std::uint64_t size_;
  // The single source of every draw: one draw added, removed or moved changes the rest of the log
  // for a given seed.
  Random random_;
  std::vector<std::string> doors_;
  ZipfPicker doorPicker_;
  ZipfPicker callerPicker_;
  std::vector<Caller> callers_;
  // At 1 GiB about 1.95 million calls share the four years, some 65 seconds each, so the factor is
  // near 0.022. Up to about 23 MB it stays at 1.
  double squeeze_;
  // The clock starts at 08:00 on day 0.
  double now_ = 8 * 3600;
  std::uint32_t node_ = 1;
  std::uint64_t callNumber_ = 0;
};

// Sets `size` only on success: "64K" gives 65536, while "K", "-5" and "10KB" are refused.
bool parseSize(std::string_view text, std::uint64_t& size) {
  if (text.empty()) return false;
  std::uint64_t value = 0;
  size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
  }
  // No digit was read, so a bare suffix or a sign is refused here.
  if (i == 0) return false;
  std::string_view suffix = text.substr(i);
  int shift = 0;
  if (suffix == "K" || suffix == "k")
    shift = 10;
  else if (suffix == "M" || suffix == "m")
    shift = 20;
  else if (suffix == "G" || suffix == "g")
    shift = 30;
  else if (!suffix.empty())
    return false;
  size = value << shift;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> positional;
  bool singleLine = false;
#ifdef QUENLARK_BENCH_DOORS
  std::string doorsPath = QUENLARK_BENCH_DOORS;
#else
  // Relative to the folder the program is started in.
  std::string doorsPath = "doors.cfg";
#endif
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--single-line") {
      singleLine = true;
    } else if (arg == "--doors" && i + 1 < argc) {
      // A last --doors with no file after it is not taken here but counted as positional, like an
      // unknown option.
      doorsPath = argv[++i];
    } else {
      positional.push_back(arg);
    }
  }
  std::uint64_t size = 0;
  // The count is tested first, so positional[0] exists when it is parsed. Wrong usage exits with
  // 2, later failures with 1.
  if (positional.size() != 3 || !parseSize(positional[0], size)) {
    std::cerr << kUsage;
    return 2;
  }
  // The copy gives strtoull the ending NUL a view need not have. Text that does not start with a
  // number gives seed 0.
  std::uint64_t seed = std::strtoull(std::string(positional[1]).c_str(), nullptr, 10);
  std::vector<std::string> doors = loadDoors(doorsPath);
  if (doors.empty()) {
    std::cerr << "make_caller_log: no doors in " << doorsPath << "\n";
    return 1;
  }
  std::string outputPath(positional[2]);
  std::FILE* file = std::fopen(outputPath.c_str(), "wb");
  if (file == nullptr) {
    std::cerr << "make_caller_log: cannot write " << outputPath << "\n";
    return 1;
  }
  // Has to come before the first write to the file.
  std::setvbuf(file, nullptr, _IONBF, 0);  // our blocks are already large

  // Declared before `calls`, which refers to it.
  LogWriter out(file, size, singleLine);
  CallWriter calls(out, size, seed, std::move(doors));
  bool ok = true;
  // The last call usually runs past the size and the final flush cuts it, so the log can end in
  // the middle of a line. Size 0 writes no call and leaves an empty file.
  while (ok && out.written() < size) {
    calls.writeCall();
    ok = out.flushIfFull();
  }
  // The flush must come before the close, and the close counts too, since a write error may show
  // only then.
  ok = ok && out.flush() && std::fclose(file) == 0;
  if (!ok) {
    std::cerr << "make_caller_log: write failed on " << outputPath << "\n";
    return 1;
  }
  return 0;
}
