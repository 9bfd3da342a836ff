/*
 * Parses type denotations into a type code, a typeRef and a size, entering arrays, strings and
 * record blocks in their tables on the way. What typeRef indexes depends on the code: the array
 * table, the string table, the block table, or the identifier entry of an enumeration's last
 * constant. parseType chooses the form and is called again for array elements and record fields,
 * so types nest freely. Records raise the level and recordDepth together, which lets an
 * enumeration inside them find the declaring block again.
 */
#include "base/errors.h"
#include "lexer/scanner.h"
#include "parser/parser.h"

namespace pgmc {

namespace {

// ( identifier , ... ): the constants go to the block that declares the type
void parseEnumeration(uint16_t& typeRef, int level) {
    int n = 0;
    int first = idTop;
    // Each enclosing record has raised level by one, so subtracting recordDepth gives the
    // declaring block: level 3 inside two records yields 1. Entered at the record's own level, the
    // constants would be taken for fields.
    int home = level - recordDepth;
    do {
        nextSymbol();
        if (sym == ident) {
            int e = enterId(idName, ik_constant, home);
            if (e != 0) {
                idtbl[e].address = static_cast<uint16_t>(n);
                idtbl[e].type = ty_enum;
            }
            // A name declared twice still uses up its number, so the names after it keep their
            // positions.
            ++n;
            nextSymbol();
        } else {
            reportError(errIdentExpected);
        }
    } while (sym == comma);
    checkSymbol(rparen, errRparenExpected);
    // The last entry is known only now, so the constants get their typeRef afterwards. For (RED,
    // GREEN, BLUE) all three refer to BLUE, whose address 2 is the highest value; array indexing
    // by the type relies on that.
    for (int i = first + 1; i <= idTop; ++i) idtbl[i].typeRef = static_cast<uint16_t>(idTop);
    typeRef = static_cast<uint16_t>(idTop);
}

// RECORD field list END: the fields form a block one level up
void parseRecord(const SymbolSet& followSet, uint16_t& typeRef, uint16_t& size, int level) {
    nextSymbol();
    enterBlock();
    // Kept in a local because a record among the fields enters further blocks and moves blockCount
    // on.
    int b = blockCount - 1;
    typeRef = static_cast<uint16_t>(b);
    // Must come before display is written at level + 1.
    if (level == maxLevel) fatalTableFull(tb_levels);
    int fieldLevel = level + 1;
    display[fieldLevel] = static_cast<int16_t>(b);
    uint16_t offset = 0;
    StorageEnd<maxTypeSize> end;
    ++recordDepth;
    bool closed = true;
    SymbolSet fieldFollow = withMembers(followSet, {semicolon, endsy, comma, ident});
    while (sym != endsy) {
        if (sym == ident) {
            // Runs once for each name of a group, after its type is parsed. With a type of size 4,
            // the first two fields A and B get offsets 0 and 4. The offset wraps at 16 bits, so
            // end keeps the sum that is tested against the limit.
            parseTypedGroup(fieldFollow, fieldLevel, [&offset, &end](IdEntry& f, uint16_t& fieldSize) {
                f.storage = st_direct;
                f.address = offset;
                offset = static_cast<uint16_t>(offset + fieldSize);
                end.grow(fieldSize);
            });
        }
        // A missing semicolon is reported but the loop goes on, so a following identifier still
        // begins a new group. Repeated semicolons are accepted as empty groups.
        if (sym != endsy) {
            if (sym == semicolon) {
                nextSymbol();
            } else {
                reportError(errSemicolonExpected);
                if (sym == comma) nextSymbol();
            }
            testSymbols(SymbolSet{ident, endsy, semicolon}, followSet, errIllegalSymbol);
        }
        // a field list that stops elsewhere ends here, unclosed
        if (sym != ident && sym != semicolon && sym != endsy) {
            reportError(errEndExpected);
            closed = false;
            break;
        }
    }
    // parseAssignment reads varSize as the number of bytes to copy for a whole record.
    btbl[b].varSize = offset;
    btbl[b].paramSize = 0;
    size = offset;
    // Only a closed record stands on END here; otherwise the symbol belongs to whatever follows
    // and must stay.
    if (closed) nextSymbol();
    --recordDepth;
}

} // namespace

// type = identifier | ARRAY [ ... ] OF type | STRING [ n ] | ( ... ) | RECORD ... END
void parseType(const SymbolSet& followSet, uint8_t& type, uint16_t& typeRef, uint16_t& size,
               int level) {
    // Set before anything can fail, so the early return leaves the caller a defined result without
    // a type.
    type = ty_none;
    typeRef = 0;
    size = 0;
    testSymbols(typeStarters, followSet, errType);
    if (!typeStarters.contains(sym)) return;
    switch (sym) {
    case ident: {
        int e = lookupId(idName, level);
        if (e != 0) {
            if (idtbl[e].kind == ik_type) {
                type = idtbl[e].type;
                typeRef = idtbl[e].typeRef;
                // For a type name, address holds the size that parseTypeDeclarations stored there.
                size = idtbl[e].address;
                if (type == ty_none) reportError(errType);   // its own definition failed or is open
            } else {
                reportError(errType);
            }
        }
        nextSymbol();
        break;
    }
    case arraysy:
    case stringsy:
        // Taken before nextSymbol, which replaces sym.
        type = sym == arraysy ? ty_array : ty_string;
        nextSymbol();
        checkSymbol(lbrack, errLbrackExpected);
        parseArrayOrStringType(typeRef, size, followSet, type, level);
        break;
    case lparen:
        // The parenthesis is left current, as parseEnumeration steps over it or a comma before
        // each name.
        parseEnumeration(typeRef, level);
        type = ty_enum;
        size = 1;
        break;
    default:   // recordsy
        type = ty_record;
        parseRecord(followSet, typeRef, size, level);
        break;
    }
    testSymbols(followSet, SymbolSet{}, errIllegalSymbol);
}

void limitExternString(uint8_t type, uint16_t& size) {
    // A size that reads as negative is not above 64 and stays as it is.
    if (type == ty_string && static_cast<int16_t>(size) > 64 && externMode) {   // sizes are signed
        size = 64;
        reportError(errExternString);
    }
}

// index range [, index range ...] ] OF type, or the length of a STRING
void parseArrayOrStringType(uint16_t& typeRef, uint16_t& size, const SymbolSet& followSet, uint8_t kind,
                    int level) {
    // Handles one dimension and calls itself after a comma for the next, which becomes the element
    // type. ARRAY [1:3, 1:4] with elements of size 2 gives an inner array of 8 bytes and an outer
    // one of 3 x 8 = 24. The innermost call takes the closing bracket, OF and the element type.
    ConstantValue low, high;
    int e = sym == ident ? lookupId(idName, level) : 0;
    if (e != 0 && idtbl[e].kind == ik_type && idtbl[e].type == ty_enum) {
        // ARRAY [COLOR]: the range of all the enumeration's values
        nextSymbol();
        low.type = ty_enum;
        low.value = 0;
        high.type = ty_enum;
        high.value = idtbl[idtbl[e].typeRef].address;
    } else {
        if (kind == ty_array) {
            parseConstant(withMembers(followSet, {colon, rbrack, ofsy}), low, level);
            if (low.type == ty_real) {
                reportError(errRealIndex);
                low.type = ty_integer;
                low.value = 0;
            }
            checkSymbol(colon, errColonExpected);
        } else {
            // A string has only a length, so the low bound is a fixed INTEGER 0, and the
            // comparison below then demands an INTEGER length.
            low.type = ty_integer;
            low.value = 0;
        }
        parseConstant(withMembers(followSet, {rbrack, comma, ofsy}), high, level);
        if (high.type != low.type) {
            reportError(errRealIndex);
            // Mismatched bounds collapse to a single value, so an array continues with a count of
            // 1.
            high.value = low.value;
        }
        // the table keeps bounds in 16 bits: a LONG bound beyond them would wrap
        if (low.type == ty_long && high.type == ty_long && (!fitsInteger(low.value) || !fitsInteger(high.value)))
            reportError(errRestriction);
    }
    int16_t lowValue = static_cast<int16_t>(low.value);
    int16_t highValue = static_cast<int16_t>(high.value);
    if (kind == ty_string)
        typeRef = static_cast<uint16_t>(enterString(low.type, highValue));
    else
        typeRef = static_cast<uint16_t>(enterArray(low.type, lowValue, highValue));
    uint8_t et = ty_none;
    uint16_t er = 0, es = 0;
    if (sym == comma) {
        nextSymbol();
        parseArrayOrStringType(er, es, followSet, kind, level);
        et = ty_array;
    } else {
        checkSymbol(rbrack, errRbrackExpected);
        if (kind == ty_array) {
            checkSymbol(ofsy, errOfExpected);
            parseType(followSet, et, er, es, level);
            limitExternString(et, es);
        }
    }
    if (kind == ty_string) {
        size = stringTable[typeRef].size;
        return;
    }
    ArrayEntry& a = arrayTable[typeRef];
    // the element size read as signed, as every size is: a size above
    // 32767 would read as the negative size of an erroneous range
    int32_t count = static_cast<int32_t>(a.high) - a.low + 1;
    // The 16-bit bounds allow a count of at most 65536, and 65536 x 32767 still fits 32 bits. A
    // range such as 5:1 counts -3 and passes the limit test with a size that is not positive.
    int32_t total = count * static_cast<int16_t>(es);
    if (count >= 1 && total > maxTypeSize) reportError(errRestriction);
    size = static_cast<uint16_t>(total);   // the same 16 bits as count x es unsigned
    // Filled in only after the element type is parsed, though the entry was made before it.
    // parseAssignment copies totalSize bytes for a whole array.
    a.totalSize = size;
    a.elType = et;
    a.elRef = er;
    a.elSize = es;
}

// TYPE identifier = type ; ...
void parseTypeDeclarations(const SymbolSet& followSet, int level) {
    parseDefinitions(followSet, ik_type, level, [level](int e, const SymbolSet& s) {
        uint8_t t;
        uint16_t r, size;
        parseType(s, t, r, size, level);
        // A name declared twice has entry 0: its type is still parsed, to consume the text and
        // report errors, but the result is dropped.
        if (e != 0) {
            idtbl[e].type = t;
            idtbl[e].typeRef = r;
            idtbl[e].address = size;
        }
    });
}

} // namespace pgmc
