// Access tokens as LiveKit servers read them: a JWT signed with HS256 by the API secret, the API key
// as issuer, the participant identity as subject and a video grant naming the room.
import { createHmac, timingSafeEqual } from 'node:crypto';

const LEEWAY_SECONDS = 10;

function decodePart(part) {
  return JSON.parse(Buffer.from(part, 'base64url').toString('utf8'));
}

export class TokenError extends Error {}

/** Returns {identity, name, room, grant, metadata}; throws TokenError with a readable reason. */
export function verifyToken(token, { apiKey, apiSecret, now = Date.now() / 1000 }) {
  if (typeof token !== 'string' || token.split('.').length !== 3) {
    throw new TokenError('malformed token');
  }
  const [head, body, signature] = token.split('.');
  let header;
  let claims;
  try {
    header = decodePart(head);
    claims = decodePart(body);
  } catch {
    throw new TokenError('malformed token');
  }
  if (header.alg !== 'HS256') throw new TokenError(`unsupported algorithm ${header.alg}`);
  const expected = createHmac('sha256', apiSecret).update(`${head}.${body}`).digest();
  const given = Buffer.from(signature, 'base64url');
  if (given.length !== expected.length || !timingSafeEqual(given, expected)) {
    throw new TokenError('invalid token signature');
  }
  if (claims.iss !== apiKey) throw new TokenError('unknown API key');
  if (typeof claims.exp !== 'number' || claims.exp + LEEWAY_SECONDS < now) throw new TokenError('token expired');
  if (typeof claims.nbf === 'number' && claims.nbf - LEEWAY_SECONDS > now) throw new TokenError('token not valid yet');
  const grant = claims.video ?? {};
  if (!grant.roomJoin || typeof grant.room !== 'string' || !grant.room) {
    throw new TokenError('token grants no room to join');
  }
  if (typeof claims.sub !== 'string' || !claims.sub) throw new TokenError('token names no identity');
  return {
    identity: claims.sub,
    name: typeof claims.name === 'string' ? claims.name : '',
    metadata: typeof claims.metadata === 'string' ? claims.metadata : '',
    room: grant.room,
    grant: {
      canPublish: grant.canPublish !== false,
      canSubscribe: grant.canSubscribe !== false,
      canPublishData: grant.canPublishData !== false,
    },
  };
}
