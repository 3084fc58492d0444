// Comparing the browser's pictures with each other and with the desktop's.
import { readFileSync } from 'node:fs';
import { PNG } from 'pngjs';

export function readPicture(pathOrBytes) {
  const bytes = typeof pathOrBytes === 'string' ? readFileSync(pathOrBytes) : pathOrBytes;
  return PNG.sync.read(bytes);
}

// A region { x, y, w, h } in picture pixels, origin top-left.
export const regions = {
  leftSphere: { x: 156, y: 85, w: 330, h: 330 },
  middleSphere: { x: 585, y: 85, w: 330, h: 330 },
  rightSphere: { x: 1014, y: 85, w: 330, h: 330 },
  // Five lines of figures, top-left.
  figures: { x: 0, y: 0, w: 220, h: 100 },
  // The measured frame rate differs from run to run and machine to machine.
  frameRate: { x: 1300, y: 0, w: 200, h: 20 },
};

function inside(region, x, y) {
  return x >= region.x && x < region.x + region.w && y >= region.y && y < region.y + region.h;
}

export function pixel(picture, x, y) {
  const i = (y * picture.width + x) * 4;
  return [picture.data[i], picture.data[i + 1], picture.data[i + 2]];
}

// Mean brightness (0-1) of a region.
export function meanBrightness(picture, region) {
  let sum = 0;
  for (let y = region.y; y < region.y + region.h; ++y) {
    for (let x = region.x; x < region.x + region.w; ++x) {
      const [r, g, b] = pixel(picture, x, y);
      sum += (r + g + b) / 3;
    }
  }
  return sum / (region.w * region.h * 255);
}

// The share of pixels in `region` (the whole picture when absent; `skip` left out) whose
// colours differ by more than `tolerance` in some channel.
export function differingShare(a, b, { region = null, skip = regions.frameRate, tolerance = 48 } = {}) {
  if (a.width !== b.width || a.height !== b.height) return 1;
  const area = region ?? { x: 0, y: 0, w: a.width, h: a.height };
  let differing = 0;
  let counted = 0;
  for (let y = area.y; y < area.y + area.h; ++y) {
    for (let x = area.x; x < area.x + area.w; ++x) {
      if (skip && inside(skip, x, y)) continue;
      ++counted;
      const p = pixel(a, x, y);
      const q = pixel(b, x, y);
      if (Math.max(Math.abs(p[0] - q[0]), Math.abs(p[1] - q[1]), Math.abs(p[2] - q[2])) > tolerance) {
        ++differing;
      }
    }
  }
  return differing / counted;
}

// The smallest box holding every pixel brighter than `threshold` (0-255) in `region`.
export function litBox(picture, region, threshold = 8) {
  let left = Infinity;
  let right = -Infinity;
  let top = Infinity;
  let bottom = -Infinity;
  for (let y = region.y; y < region.y + region.h; ++y) {
    for (let x = region.x; x < region.x + region.w; ++x) {
      if (Math.max(...pixel(picture, x, y)) > threshold) {
        left = Math.min(left, x);
        right = Math.max(right, x);
        top = Math.min(top, y);
        bottom = Math.max(bottom, y);
      }
    }
  }
  return { left, right, top, bottom };
}

// How sharp the edges in `region` are: the mean brightness step (0-255) between horizontal
// neighbours, over the steps larger than 32. A picture scaled up smoothly splits each hard
// step into several smaller ones.
export function edgeContrast(picture, region) {
  let sum = 0;
  let steps = 0;
  for (let y = region.y; y < region.y + region.h; ++y) {
    for (let x = region.x; x + 1 < region.x + region.w; ++x) {
      const a = pixel(picture, x, y);
      const b = pixel(picture, x + 1, y);
      const step = Math.abs((a[0] + a[1] + a[2]) - (b[0] + b[1] + b[2])) / 3;
      if (step > 32) {
        sum += step;
        ++steps;
      }
    }
  }
  return steps === 0 ? 0 : sum / steps;
}

// `region` with every coordinate multiplied by `factor`, for pictures at a device pixel ratio
// or scaled down, rounded to whole pixels.
export function scaled(region, factor) {
  const whole = (value) => Math.round(value * factor);
  return { x: whole(region.x), y: whole(region.y), w: whole(region.w), h: whole(region.h) };
}
