'use strict';
// Pictures the stand-ins serve (avatars, banners, flags), drawn in code so no asset is needed.
const zlib = require('zlib');
const jpeg = require('jpeg-js');

const CRC_TABLE = (() => {
  const t = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[n] = c >>> 0;
  }
  return t;
})();

function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const len = Buffer.alloc(4);
  len.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([len, body, crc]);
}

// paint(x, y) -> [r, g, b]
function png(width, height, paint) {
  const raw = Buffer.alloc((width * 3 + 1) * height);
  let o = 0;
  for (let y = 0; y < height; y++) {
    raw[o++] = 0;
    for (let x = 0; x < width; x++) {
      const [r, g, b] = paint(x, y);
      raw[o++] = r; raw[o++] = g; raw[o++] = b;
    }
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = 8; ihdr[9] = 2; ihdr[10] = 0; ihdr[11] = 0; ihdr[12] = 0;
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr), chunk('IDAT', zlib.deflateSync(raw)), chunk('IEND', Buffer.alloc(0)),
  ]);
}

function jpg(width, height, paint) {
  const data = Buffer.alloc(width * height * 4);
  let o = 0;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const [r, g, b] = paint(x, y);
      data[o++] = r; data[o++] = g; data[o++] = b; data[o++] = 255;
    }
  }
  return jpeg.encode({ data, width, height }, 85).data;
}

// A stable colour drawn from a text, so each person or app gets its own picture.
function hue(text) {
  let h = 0;
  for (const ch of String(text)) h = (h * 31 + ch.codePointAt(0)) >>> 0;
  const base = [[200, 60, 60], [60, 140, 200], [60, 170, 90], [220, 160, 40], [140, 80, 190], [30, 150, 150]];
  return base[h % base.length];
}

function avatarPng(seed, size = 200) {
  const [r, g, b] = hue(seed);
  const c = size / 2;
  return png(size, size, (x, y) => {
    const dx = x - c, dy = y - c * 0.8, body = (x - c) ** 2 / 2 + (y - size) ** 2;
    if (dx * dx + dy * dy < (size * 0.2) ** 2 || body < (size * 0.38) ** 2) return [245, 245, 245];
    return [r, g, b];
  });
}

function bannerJpg(seed, scale = 1) {
  const w = 375 * scale, h = 125 * scale;
  const [r, g, b] = hue(seed);
  return jpg(w, h, (x, y) => {
    const t = x / w;
    const stripe = Math.floor((x + y) / (12 * scale)) % 2 === 0 ? 18 : 0;
    return [Math.round(r * (1 - t * 0.4)) + stripe, Math.round(g * (1 - t * 0.4)) + stripe, Math.round(b * (1 - t * 0.4)) + stripe];
  });
}

// Simple flags of cricket nations, for the picture questions.
const FLAGS = {
  netherlands: (x, y, w, h) => (y < h / 3 ? [174, 28, 40] : y < (2 * h) / 3 ? [255, 255, 255] : [33, 70, 139]),
  ireland: (x, y, w) => (x < w / 3 ? [22, 155, 98] : x < (2 * w) / 3 ? [255, 255, 255] : [255, 136, 62]),
  bangladesh: (x, y, w, h) => ((x - w * 0.45) ** 2 + (y - h / 2) ** 2 < (h * 0.3) ** 2 ? [244, 42, 65] : [0, 106, 78]),
  india: (x, y, w, h) => {
    if (y < h / 3) return [255, 153, 51];
    if (y >= (2 * h) / 3) return [19, 136, 8];
    const d = Math.hypot(x - w / 2, y - h / 2);
    return d < h / 7 && d > h / 7 - 3 ? [0, 0, 128] : [255, 255, 255];
  },
};

function flagPng(name, width = 300, height = 200) {
  const f = FLAGS[name];
  if (!f) throw new Error(`no flag drawing for ${name}`);
  return png(width, height, (x, y) => f(x, y, width, height));
}

module.exports = { png, jpg, avatarPng, bannerJpg, flagPng, FLAGS };
