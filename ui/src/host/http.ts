// The host's HTTP client. It reaches only the maker's "/downloads.json" and
// "/api/feedback"; other addresses fail with a permission error, and the main
// window alone may use it.
import { host } from './bridge';

export interface HttpRequest {
  method?: string;
  headers?: Record<string, string>;
  body?: string;
  /** Give up when no connection is made within this many ms. */
  connectTimeout?: number;
}

export interface HttpResponse {
  status: number;
  statusText: string;
  /** Header names in lower case; repeated headers joined with ", ". */
  headers: Record<string, string>;
  body: string;
}

export function httpFetch(url: string, request: HttpRequest = {}): Promise<HttpResponse> {
  return host.call<HttpResponse>('http.fetch', { url, ...request });
}
