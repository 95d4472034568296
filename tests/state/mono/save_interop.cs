// Checks our save files against the .NET BinaryFormatter (mono) in both directions.
//
//   read IN DUMP [OUT]  deserialises IN into StandardAssets.Data, writes its canonical text to
//                       DUMP and, with OUT, serialises it again to OUT
//   write DIR           writes each case below to DIR/<case>.dat with its text in DIR/<case>.txt,
//                       and the full case once more without member types (full_untyped)
//
// The canonical text is one line per member, maps and the list in enumeration order; the C++
// test prints a decoded Data the same way and compares.
using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Runtime.Serialization;
using System.Runtime.Serialization.Formatters;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

namespace StandardAssets {
[Serializable]
public class Data {
    public bool privacyPolicyAccepted;
    public int currentLevel;
    public int allLevels;
    public int coins;
    public int upgradeKick;
    public int upgradeMoney;
    public Dictionary<string, bool> maps;
    public Dictionary<string, bool> skins;
    public Dictionary<string, string> select;
    public Dictionary<string, string> preSelect;
    public Dictionary<string, int> watch;
    public List<string> adventureWatched;
    public DateTime dateTime;
    public bool rated;
    public bool soundOn;
    public bool hapticOn;
    public bool firstStart;
}
}

namespace SaveInterop {
using StandardAssets;

// The game names its library "Bravada"; insist on it, then resolve the record to our class.
sealed class SaveBinder : SerializationBinder {
    public override Type BindToType(string assemblyName, string typeName) {
        if (typeName != "StandardAssets.Data") return null;
        if (assemblyName != "Bravada")
            throw new SerializationException("library is '" + assemblyName + "', expected 'Bravada'");
        return typeof(Data);
    }
}

static class Program {
    static string Quote(string s) {
        if (s == null) return "null";
        var b = new StringBuilder("\"");
        foreach (char c in s) {
            if (c == '"' || c == '\\') b.Append('\\').Append(c);
            else if (c < 0x20) b.Append("\\u").Append(((int)c).ToString("x4"));
            else b.Append(c);
        }
        return b.Append('"').ToString();
    }
    static string Text(bool v) { return v ? "true" : "false"; }
    static string Text(int v) { return v.ToString(CultureInfo.InvariantCulture); }
    static string Text(string v) { return Quote(v); }

    // A map's entries in enumeration order. Each key is also looked up, which fails if the
    // dictionary's buckets were not rebuilt correctly from the file.
    static string Map<V>(Dictionary<string, V> d, Func<V, string> text) {
        if (d == null) return "{}";  // the game reads a missing map as an empty one
        var parts = new List<string>();
        foreach (var kv in d) {
            V again;
            if (!d.TryGetValue(kv.Key, out again) || !EqualityComparer<V>.Default.Equals(again, kv.Value))
                throw new Exception("lookup of key " + Quote(kv.Key) + " failed");
            parts.Add(Quote(kv.Key) + ":" + text(kv.Value));
        }
        return "{" + string.Join(",", parts) + "}";
    }

    static string Dump(Data d) {
        var lines = new List<string> {
            "privacyPolicyAccepted=" + Text(d.privacyPolicyAccepted),
            "currentLevel=" + Text(d.currentLevel),
            "allLevels=" + Text(d.allLevels),
            "coins=" + Text(d.coins),
            "upgradeKick=" + Text(d.upgradeKick),
            "upgradeMoney=" + Text(d.upgradeMoney),
            "maps=" + Map(d.maps, Text),
            "skins=" + Map(d.skins, Text),
            "select=" + Map(d.select, Text),
            "preSelect=" + Map(d.preSelect, Text),
            "watch=" + Map(d.watch, Text),
            "adventureWatched=[" + (d.adventureWatched == null ? "" : string.Join(",", d.adventureWatched.ConvertAll(Quote))) + "]",
            "dateTime=" + d.dateTime.Ticks.ToString(CultureInfo.InvariantCulture) + " " + d.dateTime.Kind,
            "rated=" + Text(d.rated),
            "soundOn=" + Text(d.soundOn),
            "hapticOn=" + Text(d.hapticOn),
            "firstStart=" + Text(d.firstStart),
        };
        return string.Join("\n", lines) + "\n";
    }

    static readonly Encoding Utf8 = new UTF8Encoding(false);

    static Data Read(string path) {
        var f = new BinaryFormatter { Binder = new SaveBinder() };
        using (var s = File.OpenRead(path)) {
            var d = (Data)f.Deserialize(s);
            if (s.Position != s.Length) throw new Exception((s.Length - s.Position) + " bytes left after the record");
            return d;
        }
    }

    static void Write(Data d, string path, FormatterTypeStyle style = FormatterTypeStyle.TypesAlways) {
        using (var s = File.Create(path)) new BinaryFormatter { TypeFormat = style }.Serialize(s, d);
    }

    static Data Fresh() {
        return new Data {
            maps = new Dictionary<string, bool>(),
            skins = new Dictionary<string, bool>(),
            select = new Dictionary<string, string>(),
            preSelect = new Dictionary<string, string>(),
            watch = new Dictionary<string, int>(),
            adventureWatched = new List<string>(),
        };
    }

    static Dictionary<string, Data> Cases() {
        var cases = new Dictionary<string, Data>();

        var full = Fresh();
        full.privacyPolicyAccepted = true;
        full.currentLevel = 41;
        full.allLevels = 97;
        full.coins = 123456;
        full.upgradeKick = 7;
        full.upgradeMoney = -3;
        foreach (var island in new[] { "Island3", "Island1", "Island2" }) full.maps[island] = island != "Island2";
        foreach (var skin in new[] { "Default", "Ninja", "Pirate", "Knight", "Zombie", "Astronaut", "Robot", "Ниндзя" })
            full.skins[skin] = skin.Length % 2 == 0;
        full.select["Skin"] = "Ninja";
        full.select["Hat"] = "Pirate";
        full.preSelect["Skin"] = "Knight";
        full.preSelect["Hat"] = null;
        full.watch["Astronaut"] = 2;
        full.watch["Robot"] = int.MaxValue;
        full.watch["Zombie"] = int.MinValue;
        full.adventureWatched.AddRange(new[] { "Island2", null, "Island1", "Island2", "quote \" and \\ and \t" });
        full.dateTime = new DateTime(2024, 2, 29, 23, 59, 58, 123, DateTimeKind.Local).AddTicks(4567);
        full.rated = true;
        full.soundOn = true;
        full.firstStart = true;
        cases["full"] = full;

        // Fresh dictionaries leave their pairs out altogether; the list shares the empty array.
        var empty = Fresh();
        empty.dateTime = DateTime.MinValue;
        cases["empty"] = empty;

        // Pre-sized containers: bucket counts and array capacities other than a fresh one's, a
        // dictionary that had entries removed (pairs present but empty) and a list whose spare
        // capacity is one long run of nulls.
        var sized = Fresh();
        sized.maps = new Dictionary<string, bool>(100);
        sized.maps["Island1"] = true;
        sized.skins = new Dictionary<string, bool>(5);
        sized.skins["Gone"] = true;
        sized.skins.Remove("Gone");
        sized.select = new Dictionary<string, string>(1000);
        sized.select["Skin"] = "Default";
        sized.watch = new Dictionary<string, int>(17);
        for (int i = 0; i < 12; ++i) sized.watch["Skin" + i] = i;
        sized.adventureWatched = new List<string>(300);
        sized.adventureWatched.Add("Island1");
        sized.adventureWatched.Add(null);
        sized.dateTime = new DateTime(2023, 11, 5, 6, 7, 8, DateTimeKind.Utc);
        sized.soundOn = true;
        sized.hapticOn = true;
        cases["sized"] = sized;

        // A chosen skin whose pre-selection was cleared.
        var nullPreSelect = Fresh();
        nullPreSelect.skins["Default"] = true;
        nullPreSelect.select["Skin"] = "Default";
        nullPreSelect.preSelect["Skin"] = null;
        nullPreSelect.dateTime = new DateTime(2020, 1, 1, 0, 0, 0, DateTimeKind.Unspecified);
        cases["null_preselect"] = nullPreSelect;

        // Collections that were never created.
        var nulls = new Data { coins = 5, dateTime = new DateTime(1999, 12, 31) };
        cases["null_collections"] = nulls;

        // A save as it looks late in the game.
        var big = Fresh();
        big.currentLevel = 250;
        for (int i = 0; i < 60; ++i) big.skins["Skin" + i] = i % 3 == 0;
        for (int i = 0; i < 10; ++i) big.maps["Island" + i] = i % 2 == 0;
        for (int i = 0; i < 10; ++i) big.adventureWatched.Add("Island" + i);
        for (int i = 0; i < 20; ++i) big.watch["Skin" + (i * 3)] = i;
        big.select["Skin"] = "Skin3";
        big.preSelect["Skin"] = "Skin3";
        big.dateTime = new DateTime(2025, 6, 1, 12, 0, 0, DateTimeKind.Local);
        cases["big"] = big;

        // A player well into the shop: skins of every kind owned, one chosen, an ad skin half
        // watched, a map skin won.
        var shop = Fresh();
        shop.privacyPolicyAccepted = true;
        shop.currentLevel = 12;
        shop.allLevels = 12;
        shop.coins = 2500;
        shop.maps["Surfer"] = true;
        foreach (var skin in new[] { "Blue", "Red", "Ninja", "Knight", "Wizard", "Surfer" }) shop.skins[skin] = true;
        foreach (var skin in new[] { "Green", "Viking", "Explorer" }) shop.skins[skin] = false;
        shop.select["Skin"] = "Knight";
        shop.preSelect["Skin"] = null;
        foreach (var skin in new[] { "Blue", "Red", "Ninja", "Knight", "Surfer" }) shop.watch[skin] = 1;
        shop.watch["Wizard"] = 4;
        shop.watch["Viking"] = 1;
        shop.dateTime = new DateTime(2025, 3, 1, 9, 0, 0, DateTimeKind.Local);
        shop.rated = true;
        shop.soundOn = true;
        shop.hapticOn = true;
        cases["shop"] = shop;
        return cases;
    }

    static int Main(string[] args) {
        try {
            if (args.Length >= 3 && args[0] == "read") {
                var d = Read(args[1]);
                File.WriteAllText(args[2], Dump(d), Utf8);
                if (args.Length >= 4) Write(d, args[3]);
                return 0;
            }
            if (args.Length == 2 && args[0] == "write") {
                foreach (var c in Cases()) {
                    Write(c.Value, Path.Combine(args[1], c.Key + ".dat"));
                    File.WriteAllText(Path.Combine(args[1], c.Key + ".txt"), Dump(c.Value), Utf8);
                }
                // The same record with member types left out where .NET thinks it can.
                var full = Cases()["full"];
                Write(full, Path.Combine(args[1], "full_untyped.dat"), FormatterTypeStyle.TypesWhenNeeded);
                File.WriteAllText(Path.Combine(args[1], "full_untyped.txt"), Dump(full), Utf8);
                return 0;
            }
            Console.Error.WriteLine("usage: save_interop read IN DUMP [OUT] | write DIR");
            return 2;
        } catch (Exception e) {
            Console.Error.WriteLine(e.GetType().Name + ": " + e.Message);
            return 1;
        }
    }
}
}
