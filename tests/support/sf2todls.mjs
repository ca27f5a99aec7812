// Converts an SF2 bank into a DLS bank with spessasynth_core, for the DLS
// import test. Usage: node sf2todls.mjs MODULE_DIR IN.sf2 OUT.dls
// (MODULE_DIR: the spessasynth_core package folder).
import { readFileSync, writeFileSync } from "fs";
import { join } from "path";
import { pathToFileURL } from "url";

const [, , moduleDir, inPath, outPath] = process.argv;
const { SoundBankLoader } = await import(pathToFileURL(join(moduleDir, "dist", "index.js")).href);
const data = readFileSync(inPath);
const bank = SoundBankLoader.fromArrayBuffer(data.buffer.slice(data.byteOffset, data.byteOffset + data.byteLength));
writeFileSync(outPath, Buffer.from(await bank.writeDLS()));
